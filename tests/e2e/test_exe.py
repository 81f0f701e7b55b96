"""The built Velmora.exe as users and Explorer see it, read with pefile
(no Wine needed): it imports only DLLs that ship with Windows, so it runs
when copied alone onto a bare machine; its version record, manifest, icons
and banner are the ones in velmora.rc."""

import fnmatch
import io
import os
import struct
import xml.etree.ElementTree as ET

import pefile
import pytest
from PIL import BmpImagePlugin, Image

import wine_harness

RT_BITMAP = pefile.RESOURCE_TYPE["RT_BITMAP"]
RT_ICON = pefile.RESOURCE_TYPE["RT_ICON"]
RT_GROUP_ICON = pefile.RESOURCE_TYPE["RT_GROUP_ICON"]
RT_MANIFEST = pefile.RESOURCE_TYPE["RT_MANIFEST"]
IDI_VELMORA = 1
IDB_BANNER = 101

# Lower-case names; all of these are part of Windows itself.
SYSTEM_DLLS = {
    "kernel32.dll", "user32.dll", "gdi32.dll", "comctl32.dll", "uxtheme.dll",
    "shell32.dll", "advapi32.dll", "msvcrt.dll", "ole32.dll", "oleaut32.dll",
    "shcore.dll", "comdlg32.dll", "shlwapi.dll", "imm32.dll", "version.dll",
    "winmm.dll", "dwmapi.dll", "ntdll.dll", "ucrtbase.dll", "bcrypt.dll",
}
SYSTEM_DLL_PATTERNS = ("api-ms-win-crt-*.dll", "api-ms-win-core-*.dll")

EXPECTED_TRANSLATION = (0x0804, 0x04B0)
EXPECTED_STRINGS = {
    "CompanyName": "Quorrin",
    "FileDescription": "Velmora",
    "ProductName": "Velmora",
    "InternalName": "Velmora",
    "OriginalFilename": "Velmora.exe",
    "FileVersion": "1.00",
    "ProductVersion": "1.00",
}
EXPECTED_VERSION = (1, 0, 0, 0)
REQUIRED_ICONS = {(32, 32, 1), (32, 32, 4), (16, 16, 4)}  # width, height, bits per pixel
BANNER_SIZE = (175, 60)


@pytest.fixture(scope="module")
def pe():
    path = os.environ.get("VELMORA_EXE") or os.path.join(
        wine_harness.REPO_ROOT, "build", "win", "Velmora.exe")
    return pefile.PE(path)


def resources(pe, kind):
    """{id: bytes} of the resources of one type, first language of each."""
    found = {}
    for rtype in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if rtype.id != kind:
            continue
        for name in rtype.directory.entries:
            data = name.directory.entries[0].data.struct
            found[name.id] = pe.get_data(data.OffsetToData, data.Size)
    return found


def test_imports_only_dlls_that_ship_with_windows(pe):
    dlls = [entry.dll.decode().lower() for entry in pe.DIRECTORY_ENTRY_IMPORT]
    assert "kernel32.dll" in dlls
    foreign = [d for d in dlls if d not in SYSTEM_DLLS and
               not any(fnmatch.fnmatchcase(d, p) for p in SYSTEM_DLL_PATTERNS)]
    assert foreign == [], "a bare Windows lacks these (link the runtime statically)"


def test_version_record(pe):
    fixed = pe.VS_FIXEDFILEINFO[0]
    for ms, ls in ((fixed.FileVersionMS, fixed.FileVersionLS),
                   (fixed.ProductVersionMS, fixed.ProductVersionLS)):
        assert (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF) == EXPECTED_VERSION
    tables = {}
    translations = []
    for info in pe.FileInfo[0]:
        if info.Key == b"StringFileInfo":
            for table in info.StringTable:
                tables[table.LangID.decode().upper()] = {
                    k.decode(): v.decode() for k, v in table.entries.items()}
        elif info.Key == b"VarFileInfo":
            for var in info.Var:
                value = var.entry.get(b"Translation")
                if value:
                    translations += [tuple(int(h, 16) for h in value.split())]
    assert EXPECTED_TRANSLATION in translations
    table = tables.get("%04X%04X" % EXPECTED_TRANSLATION)
    assert table is not None, "no string table %04X%04X: %s" % (EXPECTED_TRANSLATION
                                                                  + (list(tables),))
    assert {k: table.get(k) for k in EXPECTED_STRINGS} == EXPECTED_STRINGS


def test_manifest_asks_for_per_monitor_v2(pe):
    manifest = resources(pe, RT_MANIFEST)[1]
    # A manifest the loader cannot parse stops the exe from starting at all;
    # the setting itself is read, so a comment naming PerMonitorV2 does not count.
    root = ET.fromstring(manifest)
    modes = [m.strip() for el in root.iter()
             if isinstance(el.tag, str) and el.tag.rsplit("}", 1)[-1] == "dpiAwareness"
             for m in (el.text or "").split(",")]
    assert "PerMonitorV2" in modes


def image_format(blob):
    """(width, height, bits per pixel) of one icon image, PNG or DIB."""
    if blob.startswith(b"\x89PNG"):
        image = Image.open(io.BytesIO(blob))
        return image.width, image.height, 8 * len(image.getbands())
    dib = BmpImagePlugin.DibImageFile(io.BytesIO(blob))
    # An icon's DIB is twice as high: the colour image and the mask below it.
    bits = struct.unpack_from("<H", blob, 14)[0]  # BITMAPINFOHEADER.biBitCount
    return dib.width, dib.height // 2, bits


def test_icon_group_has_the_classic_low_colour_images(pe):
    group = resources(pe, RT_GROUP_ICON)[IDI_VELMORA]
    images = resources(pe, RT_ICON)
    _, kind, count = struct.unpack_from("<HHH", group, 0)  # GRPICONDIR
    assert kind == 1
    have = set()
    for i in range(count):  # GRPICONDIRENTRY, 14 bytes each
        width, height, _, _, _, _, size, image_id = struct.unpack_from("<BBBBHHIH", group,
                                                                       6 + 14 * i)
        blob = images[image_id]
        w, h, bits = image_format(blob)
        assert ((w % 256, h % 256), len(blob)) == ((width, height), size), image_id
        have.add((w, h, bits))
    assert REQUIRED_ICONS <= have


def test_banner_bitmap(pe):
    banner = BmpImagePlugin.DibImageFile(io.BytesIO(resources(pe, RT_BITMAP)[IDB_BANNER]))
    assert banner.size == BANNER_SIZE
