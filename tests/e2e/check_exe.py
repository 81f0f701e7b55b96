#!/usr/bin/env python3
"""Checks a built Velmora.exe for what users and Explorer see of it.

    python3 tests/e2e/check_exe.py path/to/Velmora.exe

- imports: only DLLs that ship with Windows, so the exe runs when copied
  alone onto a bare machine (no MinGW runtime DLLs beside it);
- version resource: the strings, translation and numbers in velmora.rc;
- manifest id 1 asking for PerMonitorV2; icon group with the classic
  low-colour images old shells and remote sessions still ask for;
- the banner bitmap.

The resource checks read the PE file directly, so they run without Wine.
Exits 0 when all checks pass, 1 when any fails (each failure is printed),
2 when the checker cannot run at all.
"""

import fnmatch
import os
import shutil
import struct
import subprocess
import sys
import xml.etree.ElementTree as ET

RT_BITMAP = 2
RT_ICON = 3
RT_GROUP_ICON = 14
RT_VERSION = 16
RT_MANIFEST = 24

IDI_VELMORA = 1
IDB_BANNER = 101

# Lower-case names; all of these are part of Windows itself.
SYSTEM_DLLS = {
    'kernel32.dll', 'user32.dll', 'gdi32.dll', 'comctl32.dll', 'uxtheme.dll',
    'shell32.dll', 'advapi32.dll', 'msvcrt.dll', 'ole32.dll', 'oleaut32.dll',
    'shcore.dll', 'comdlg32.dll', 'shlwapi.dll', 'imm32.dll', 'version.dll',
    'winmm.dll', 'dwmapi.dll', 'ntdll.dll', 'ucrtbase.dll', 'bcrypt.dll',
}
SYSTEM_DLL_PATTERNS = ('api-ms-win-crt-*.dll', 'api-ms-win-core-*.dll')
# Named in the message because they are the usual way this goes wrong.
TOOLCHAIN_DLLS = {
    'libstdc++-6.dll': 'link with -static or -static-libstdc++',
    'libgcc_s_seh-1.dll': 'link with -static or -static-libgcc',
    'libgcc_s_dw2-1.dll': 'link with -static or -static-libgcc',
    'libwinpthread-1.dll': 'link with -static',
    'vcruntime140.dll': 'build with /MT',
    'vcruntime140_1.dll': 'build with /MT',
    'msvcp140.dll': 'build with /MT',
}

EXPECTED_BLOCK = '080404B0'
EXPECTED_TRANSLATION = (0x0804, 0x04B0)
EXPECTED_STRINGS = {
    'CompanyName': 'Quorrin',
    'FileDescription': 'Velmora',
    'ProductName': 'Velmora',
    'InternalName': 'Velmora',
    'OriginalFilename': 'Velmora.exe',
    'FileVersion': '1.00',
    'ProductVersion': '1.00',
}
EXPECTED_VERSION = (1, 0, 0, 0)
REQUIRED_ICONS = ((32, 32, 1), (32, 32, 4), (16, 16, 4))  # width, height, bpp
BANNER_SIZE = (175, 60)


class Broken(Exception):
    """The file cannot be read as far as a check needs."""


# --------------------------------------------------------------------------
# Imports

def find_objdump():
    for name in (os.environ.get('OBJDUMP'), 'x86_64-w64-mingw32-objdump',
                 'objdump'):
        if name and shutil.which(name):
            return shutil.which(name)
    return None


def check_imports(path, fail):
    objdump = find_objdump()
    if objdump is None:
        fail('imports: no objdump found (install binutils-mingw-w64-x86-64 '
             'or set OBJDUMP)')
        return
    run = subprocess.run([objdump, '-p', path], capture_output=True,
                         text=True, errors='replace')
    if run.returncode != 0:
        fail(f'imports: {os.path.basename(objdump)} -p failed: '
             f'{run.stderr.strip()}')
        return
    dlls = []
    for line in run.stdout.splitlines():
        line = line.strip()
        if line.startswith('DLL Name:'):
            dlls.append(line.split(':', 1)[1].strip())
    # Every Windows program imports kernel32; seeing none means objdump did
    # not understand the file, not that the file is clean.
    if not any(d.lower() == 'kernel32.dll' for d in dlls):
        fail(f'imports: {os.path.basename(objdump)} listed no import of '
             f'KERNEL32.dll (found {dlls or "none"}); is this a PE file?')
        return
    bad = []
    for dll in dlls:
        low = dll.lower()
        if low in TOOLCHAIN_DLLS:
            bad.append(f'{dll} ({TOOLCHAIN_DLLS[low]})')
        elif low not in SYSTEM_DLLS and not any(
                fnmatch.fnmatchcase(low, p) for p in SYSTEM_DLL_PATTERNS):
            bad.append(f'{dll} (not a DLL that ships with Windows)')
    if bad:
        fail('imports: the exe needs DLLs a bare Windows does not have: '
             + ', '.join(bad))
    else:
        print(f'ok: imports only system DLLs: {", ".join(sorted(set(dlls)))}')


# --------------------------------------------------------------------------
# PE resources

def u(fmt, data, off):
    try:
        return struct.unpack_from(fmt, data, off)
    except struct.error:
        raise Broken(f'file ends inside a structure at offset {off:#x}')


def read_resources(data):
    """Returns {type: {name: bytes}}, first language of each resource."""
    if data[:2] != b'MZ':
        raise Broken('no MZ header')
    pe = u('<I', data, 0x3C)[0]
    if data[pe:pe + 4] != b'PE\0\0':
        raise Broken('no PE signature')
    nsections, opt_size = u('<H12xH', data, pe + 6)
    opt = pe + 24
    magic = u('<H', data, opt)[0]
    if magic == 0x20B:
        dirs_at = opt + 112
    elif magic == 0x10B:
        dirs_at = opt + 96
    else:
        raise Broken(f'unknown optional header magic {magic:#x}')
    count = u('<I', data, dirs_at - 4)[0]
    if count <= 2:
        raise Broken('no resource directory entry')
    rsrc_rva, rsrc_size = u('<II', data, dirs_at + 2 * 8)
    if rsrc_rva == 0 or rsrc_size == 0:
        raise Broken('the exe has no resources (was velmora.rc linked in?)')

    sections = []
    for i in range(nsections):
        vsize, va, raw_size, raw_ptr = u('<IIII', data, opt + opt_size + 40 * i + 8)
        sections.append((va, max(vsize, raw_size), raw_ptr, raw_size))

    def file_offset(rva, size):
        for va, span, raw_ptr, raw_size in sections:
            if va <= rva and rva + size <= va + span:
                if rva + size - va > raw_size:
                    raise Broken(f'RVA {rva:#x} lies past the raw data')
                return raw_ptr + rva - va
        raise Broken(f'RVA {rva:#x} is in no section')

    base = file_offset(rsrc_rva, 16)

    def entries(dir_off):
        n_named, n_ids = u('<HH', data, base + dir_off + 12)
        for i in range(n_named + n_ids):
            name, target = u('<II', data, base + dir_off + 16 + 8 * i)
            if name & 0x80000000:
                length = u('<H', data, base + (name & 0x7FFFFFFF))[0]
                start = base + (name & 0x7FFFFFFF) + 2
                name = data[start:start + 2 * length].decode('utf-16-le', 'replace')
            yield name, target

    tree = {}
    for rtype, t1 in entries(0):
        if not t1 & 0x80000000:
            raise Broken('resource type entry is not a directory')
        for rname, t2 in entries(t1 & 0x7FFFFFFF):
            if not t2 & 0x80000000:
                raise Broken('resource name entry is not a directory')
            for _lang, leaf in entries(t2 & 0x7FFFFFFF):
                if leaf & 0x80000000:
                    raise Broken('resource language entry is a directory')
                rva, size = u('<II', data, base + leaf)
                off = file_offset(rva, size)
                tree.setdefault(rtype, {}).setdefault(rname, data[off:off + size])
    return tree


# --------------------------------------------------------------------------
# VS_VERSIONINFO

def parse_block(data, off):
    """One version-info block: (key, value bytes, value type, children, end)."""
    length, value_len, vtype = u('<HHH', data, off)
    if length < 6 or off + length > len(data):
        raise Broken(f'version block at {off:#x} has bad length {length}')
    end = off + length
    key_end = off + 6
    while key_end + 1 < end and data[key_end:key_end + 2] != b'\0\0':
        key_end += 2
    key = data[off + 6:key_end].decode('utf-16-le', 'replace')
    pos = (key_end + 2 + 3) & ~3
    # Text values are counted in characters, and tools disagree on whether the
    # NUL counts; binary values are counted in bytes.
    value_bytes = value_len * 2 if vtype == 1 else value_len
    value = data[pos:min(pos + value_bytes, end)]
    pos = (pos + value_bytes + 3) & ~3
    children = []
    while pos + 6 <= end:
        child = parse_block(data, pos)
        children.append(child)
        pos = (child[4] + 3) & ~3
    return key, value, vtype, children, end


def check_version(res, fail):
    blobs = res.get(RT_VERSION, {})
    if 1 not in blobs:
        fail(f'version: no RT_VERSION resource with id 1 (found {list(blobs)})')
        return
    key, value, _t, children, _e = parse_block(blobs[1], 0)
    if key != 'VS_VERSION_INFO':
        fail(f'version: root block is {key!r}, expected VS_VERSION_INFO')
        return

    if len(value) < 52 or u('<I', value, 0)[0] != 0xFEEF04BD:
        fail('version: VS_FIXEDFILEINFO missing or without its signature')
    else:
        fms, fls, pms, pls = u('<IIII', value, 8)
        for what, ms, ls in (('FILEVERSION', fms, fls),
                             ('PRODUCTVERSION', pms, pls)):
            got = (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
            if got != EXPECTED_VERSION:
                fail(f'version: {what} is {".".join(map(str, got))}, expected '
                     f'{".".join(map(str, EXPECTED_VERSION))}')
            else:
                print(f'ok: {what} {".".join(map(str, got))}')

    tables = {}
    translations = []
    for ckey, _v, _t, grandchildren, _e in children:
        if ckey == 'StringFileInfo':
            for tkey, _v2, _t2, strings, _e2 in grandchildren:
                values = {}
                for skey, svalue, _t3, _c, _e3 in strings:
                    text = svalue.decode('utf-16-le', 'replace')
                    values[skey] = text.split('\0', 1)[0]
                tables[tkey] = values
        elif ckey == 'VarFileInfo':
            for vkey, vvalue, _t2, _c, _e2 in grandchildren:
                if vkey == 'Translation':
                    for i in range(0, len(vvalue) - 3, 4):
                        translations.append(u('<HH', vvalue, i))

    wanted = EXPECTED_TRANSLATION
    if wanted not in translations:
        shown = ', '.join(f'{a:04X}/{b:04X}' for a, b in translations) or 'none'
        fail(f'version: Translation lacks {wanted[0]:04X}/{wanted[1]:04X} '
             f'(found {shown})')
    else:
        print(f'ok: Translation {wanted[0]:04X}/{wanted[1]:04X}')

    table = next((v for k, v in tables.items()
                  if k.upper() == EXPECTED_BLOCK), None)
    if table is None:
        fail(f'version: no StringFileInfo block {EXPECTED_BLOCK} '
             f'(found {list(tables) or "none"})')
        return
    print(f'ok: StringFileInfo block {EXPECTED_BLOCK}')
    for name, expected in EXPECTED_STRINGS.items():
        got = table.get(name)
        if got != expected:
            fail(f'version: {name} is {got!r}, expected {expected!r}')
        else:
            print(f'ok: {name} = {got!r}')


# --------------------------------------------------------------------------
# Manifest, icons, banner

def check_manifest(res, fail):
    blobs = res.get(RT_MANIFEST, {})
    if 1 not in blobs:
        fail(f'manifest: no RT_MANIFEST resource with id 1 (found {list(blobs)})')
        return
    raw = blobs[1]
    # A manifest the loader cannot parse stops the exe from starting at all.
    try:
        root = ET.fromstring(raw)
    except ET.ParseError as e:
        fail(f'manifest: not well-formed XML: {e}')
        return
    # Read the setting itself: a comment naming PerMonitorV2 must not count.
    modes = [m.strip() for el in root.iter()
             if isinstance(el.tag, str) and el.tag.rsplit('}', 1)[-1] == 'dpiAwareness'
             for m in (el.text or '').split(',')]
    if 'PerMonitorV2' not in modes:
        fail(f'manifest: dpiAwareness is {modes or "absent"}, '
             f'expected it to list PerMonitorV2')
    else:
        print(f'ok: manifest id 1, dpiAwareness {", ".join(modes)}')


def image_format(blob):
    """(width, height, bpp) of one RT_ICON image, from the image itself."""
    if blob[:8] == b'\x89PNG\r\n\x1a\n':
        w, h, depth, colour = u('>IIBB', blob, 16)
        channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}.get(colour, 1)
        return w, h, depth * channels
    _size, w, h2, _planes, bpp = u('<IiiHH', blob, 0)
    return w, abs(h2) // 2, bpp


def check_icon(res, fail):
    groups = res.get(RT_GROUP_ICON, {})
    if IDI_VELMORA not in groups:
        fail(f'icon: no RT_GROUP_ICON with id {IDI_VELMORA} '
             f'(found {list(groups)})')
        return
    grp = groups[IDI_VELMORA]
    _reserved, kind, count = u('<HHH', grp, 0)
    if kind != 1:
        fail(f'icon: group {IDI_VELMORA} has type {kind}, expected 1 (icon)')
        return
    icons = res.get(RT_ICON, {})
    have = []
    for i in range(count):
        gw, gh, _c, _r, _p, gbpp, size, icon_id = u('<BBBBHHIH', grp, 6 + 14 * i)
        if icon_id not in icons:
            fail(f'icon: group names image id {icon_id}, which is missing')
            continue
        blob = icons[icon_id]
        w, h, bpp = image_format(blob)
        if (w % 256, h % 256) != (gw, gh) or len(blob) != size:
            fail(f'icon: image {icon_id} is {w}x{h}, {len(blob)} bytes, but '
                 f'the group says {gw or 256}x{gh or 256}, {size} bytes')
        have.append((w, h, bpp))
    missing = [f for f in REQUIRED_ICONS if f not in have]
    shown = ', '.join(f'{w}x{h}@{b}' for w, h, b in have)
    if missing:
        fail('icon: missing ' + ', '.join(f'{w}x{h} at {b} bpp'
                                          for w, h, b in missing)
             + f' (has {shown or "nothing"})')
    else:
        print(f'ok: icon {IDI_VELMORA} has {shown}')


def check_banner(res, fail):
    blob = res.get(RT_BITMAP, {}).get(IDB_BANNER)
    if blob is None:
        fail(f'banner: no RT_BITMAP with id {IDB_BANNER}')
        return
    _size, w, h = u('<Iii', blob, 0)
    if (w, abs(h)) != BANNER_SIZE:
        fail(f'banner: bitmap is {w}x{abs(h)}, expected '
             f'{BANNER_SIZE[0]}x{BANNER_SIZE[1]}')
    else:
        print(f'ok: banner {IDB_BANNER} is {w}x{abs(h)}')


def main(argv):
    if len(argv) != 2:
        print(f'usage: {argv[0]} path/to/Velmora.exe', file=sys.stderr)
        return 2
    path = argv[1]
    try:
        with open(path, 'rb') as f:
            data = f.read()
    except OSError as e:
        print(f'FAIL: cannot read {path}: {e}', file=sys.stderr)
        return 2

    failures = []

    def fail(message):
        failures.append(message)
        print(f'FAIL: {message}')

    check_imports(path, fail)
    try:
        res = read_resources(data)
    except Broken as e:
        fail(f'resources: {e}')
    else:
        for check in (check_version, check_manifest, check_icon, check_banner):
            try:
                check(res, fail)
            except Broken as e:
                fail(f'{check.__name__[6:]}: {e}')

    if failures:
        print(f'{path}: {len(failures)} check(s) failed', file=sys.stderr)
        return 1
    print(f'{path}: all checks passed')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
