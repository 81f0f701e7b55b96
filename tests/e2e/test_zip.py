"""The zip for Windows players, made by scripts/windows-zip.sh from the
built Velmora.exe and read back as Explorer unpacks it (no Wine needed)."""

import hashlib
import os
import subprocess
import zipfile

import pytest

import wine_harness
from players_guide import GUIDE_NAME, check_guide

NAME = "Velmora-1.0.0-win64"


@pytest.fixture(scope="module")
def zip_file(tmp_path_factory):
    out = tmp_path_factory.mktemp("zip")
    subprocess.run([os.path.join(wine_harness.REPO_ROOT, "scripts", "windows-zip.sh"),
                    os.environ["VELMORA_EXE"], str(out)], check=True, capture_output=True,
                   timeout=120)
    return zipfile.ZipFile(out / (NAME + ".zip"))


def test_holds_the_exe_the_guide_and_their_checksums(zip_file):
    assert sorted(zip_file.namelist()) == sorted(["SHA256SUMS", "Velmora.exe", GUIDE_NAME])
    with open(os.environ["VELMORA_EXE"], "rb") as f:
        assert zip_file.read("Velmora.exe") == f.read()
    sums = dict(reversed(line.split("  ")) for line in
                zip_file.read("SHA256SUMS").decode().splitlines())
    assert sums == {name: hashlib.sha256(zip_file.read(name)).hexdigest()
                    for name in ("Velmora.exe", GUIDE_NAME)}


def test_holds_the_players_guide_as_notepad_reads_it(zip_file):
    check_guide(zip_file.read(GUIDE_NAME), windows=True)
