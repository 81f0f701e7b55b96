"""The Debian package the Linux build makes (its `package` target, CPack),
made afresh into a folder of the test's own, read back, and installed with
apt as a player installs it, then started, in a copy of each Debian root
made here: Debian 12 with only what every X11 desktop has, and the Debian
testing root of the desktop tests."""

import os
import re
import shutil
import sys
import struct
import subprocess

import pytest

from debian_roots import in_root, minimal_root, root_env, writable_copy
from players_guide import GUIDE_NAME, check_guide
from x11_session import BUILD, REPO_ROOT, Session, wait_until

sys.path.insert(0, os.path.join(REPO_ROOT, "tests", "e2e_desktops"))
from desktops_root import current_desktops_root  # noqa: E402

ROOTS = {"debian-12": minimal_root, "debian-testing": current_desktops_root}

EXPECTED_FILES = {
    "./usr/bin/velmora",
    "./usr/share/applications/velmora.desktop",
    "./usr/share/icons/hicolor/256x256/apps/velmora.png",
    "./usr/share/doc/velmora/copyright",
    "./usr/share/doc/velmora/changelog.gz",
    "./usr/share/doc/velmora/" + GUIDE_NAME,
}


@pytest.fixture(scope="module")
def package(tmp_path_factory):
    out = tmp_path_factory.mktemp("package")
    subprocess.run(["cpack", "--config", os.path.join(BUILD, "CPackConfig.cmake"), "-B", str(out)],
                   check=True, capture_output=True, timeout=300)
    debs = [name for name in os.listdir(out) if name.endswith(".deb")]
    assert debs == ["velmora_1.0.0_amd64.deb"]
    return out / debs[0]


def dpkg_deb(*args):
    return subprocess.run(["dpkg-deb"] + list(args), check=True, capture_output=True,
                          text=True).stdout


def test_holds_the_program_its_desktop_entry_and_icon(package):
    files = {line.split()[-1] for line in dpkg_deb("-c", str(package)).splitlines()
             if not line.startswith("d")}
    assert files == EXPECTED_FILES


def test_desktop_entry_is_valid_and_starts_the_program_with_its_icon(package, tmp_path):
    dpkg_deb("-x", str(package), str(tmp_path))
    entry = tmp_path / "usr/share/applications/velmora.desktop"
    subprocess.run(["desktop-file-validate", str(entry)], check=True)
    keys = dict(line.split("=", 1) for line in entry.read_text().splitlines() if "=" in line)
    assert (keys["Type"], keys["Name"], keys["Exec"], keys["Icon"]) == \
        ("Application", "Velmora", "velmora", "velmora")
    png = (tmp_path / "usr/share/icons/hicolor/256x256/apps/velmora.png").read_bytes()
    assert png[:8] == b"\x89PNG\r\n\x1a\n"
    assert struct.unpack(">II", png[16:24]) == (256, 256)
    assert os.access(tmp_path / "usr/bin/velmora", os.X_OK)


def test_depends_on_qt_and_the_x_libraries_it_links(package):
    depends = [d.strip().split()[0] for d in dpkg_deb("-f", str(package), "Depends").split(",")]
    # qt6-wayland: the box that says a Wayland session has no XWayland is
    # drawn through Qt's Wayland platform plugin (e2e_wayland_session).
    # qt6-translations-l10n: a box's buttons in the player's language.
    for name in ("libqt6widgets6", "qt6-qpa-plugins", "qt6-wayland", "qt6-translations-l10n",
                 "libxi6", "libxtst6", "libx11-6", "fonts-arphic-uming"):
        assert name in depends


def test_holds_the_players_guide_as_plain_text(package, tmp_path):
    dpkg_deb("-x", str(package), str(tmp_path))
    check_guide((tmp_path / "usr/share/doc/velmora" / GUIDE_NAME).read_bytes(), windows=False)


def test_lintian_finds_no_error(package):
    """Debian's own checks: among them the copyright file's machine-readable
    form and the changelog."""
    out = subprocess.run(["lintian", "--tag-display-limit", "0", str(package)],
                         capture_output=True, text=True, timeout=600).stdout
    errors = [line for line in out.splitlines() if line.startswith("E:")]
    assert not errors, out


def test_copyright_covers_the_program_and_the_face_it_carries(package, tmp_path):
    dpkg_deb("-x", str(package), str(tmp_path))
    text = (tmp_path / "usr/share/doc/velmora/copyright").read_text()
    paragraphs = [dict(re.findall(r"^(\S+): (.*)$", p, re.M)) for p in text.split("\n\n")]
    assert paragraphs[0]["Format"].startswith("https://www.debian.org/doc/packaging-manuals/"
                                              "copyright-format/1.0")
    licences = {p["Files"]: p["License"] for p in paragraphs if "Files" in p}
    assert licences == {"*": "Velmora", "link_font.ttf": "Arphic-1999"}
    assert "ARPHIC PUBLIC LICENSE" in text


@pytest.mark.parametrize("release", sorted(ROOTS))
def test_apt_installs_it_and_it_starts(package, release):
    with writable_copy(ROOTS[release]()) as root:
        shutil.copy(package, os.path.join(root, "tmp"))
        shutil.copy("/etc/resolv.conf", os.path.join(root, "etc", "resolv.conf"))
        env = root_env(DEBIAN_FRONTEND="noninteractive")
        for argv in (["apt-get", "update", "-qq"],
                     ["apt-get", "install", "-y", "-qq", "/tmp/" + package.name]):
            done = subprocess.run(in_root(root, argv), env=env, capture_output=True, text=True,
                                  timeout=900)
            assert done.returncode == 0, done.stdout[-3000:] + done.stderr[-3000:]
        session = Session()
        try:
            velmora = subprocess.Popen(in_root(root, ["velmora"]), env=root_env(
                DISPLAY=session.display.new_display_var, XDG_RUNTIME_DIR="/tmp"),
                stdin=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
            session.processes.append(velmora)
            wait_until(lambda: velmora.poll() is not None or session.windows_named("^Velmora$"),
                       60, "velmora's window")
            assert velmora.poll() is None, velmora.stderr.read()
        finally:
            session.stop()
