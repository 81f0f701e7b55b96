#!/usr/bin/env bash
# Makes the release for players from the committed HEAD:
#   dist/Velmora-<version>-win64.zip  Velmora.exe, the players' guide, SHA256SUMS
#   dist/velmora_<version>_amd64.deb  the Linux program, desktop entry, icon
#   dist/velmora-<version>-linux-x86_64.tar.gz  the Linux program for other
#                                     systems, with the libraries it needs
#   dist/SHA256SUMS                   the checksums of the three
# The exe and the Linux archive are built twice, from two copies of the
# commit in different folders, and the script fails unless both builds are
# byte-identical: players are asked to trust a program that sees their keys,
# so anyone must be able to rebuild it and get the same SHA-256.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
cd "$root"

if [[ -n $(git status --porcelain --untracked-files=no) ]]; then
  echo "package: note: uncommitted changes are not packaged; the release is built from HEAD" >&2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# build_copy FOLDER: exports HEAD into FOLDER and builds Velmora.exe there.
build_copy() {
  local folder=$1
  mkdir -p "$folder"
  git archive HEAD | tar -x -C "$folder"
  cmake -S "$folder" -B "$folder/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$folder/cmake/mingw-w64-x86_64.cmake" >/dev/null
  cmake --build "$folder/build" -j2 --target Velmora >/dev/null
}

first="$work/a"
second="$work/another/folder/b"
build_copy "$first"
build_copy "$second"
if ! cmp -s "$first/build/Velmora.exe" "$second/build/Velmora.exe"; then
  echo "package: the two builds of HEAD differ; the release would not be reproducible:" >&2
  cmp -l "$first/build/Velmora.exe" "$second/build/Velmora.exe" | head -n 20 >&2
  exit 1
fi
echo "package: two builds in different folders are byte-identical"

version=$(sed -n 's/^project(Velmora VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name="Velmora-$version-win64"
mkdir -p dist
rm -rf "dist/$name" "dist/$name.zip"
mkdir "dist/$name"
cp "$first/build/Velmora.exe" "dist/$name/"
# Notepad on every Windows version reads UTF-8 with a BOM and CR LF.
python3 - "docs/players-guide.zh-CN.md" "dist/$name/使用指南.txt" <<'PY'
import sys
text = open(sys.argv[1], encoding="utf-8").read().replace("\n", "\r\n")
open(sys.argv[2], "w", encoding="utf-8-sig", newline="").write(text)
PY
(cd "dist/$name" && sha256sum Velmora.exe 使用指南.txt > SHA256SUMS)

# Fixed times and order, so the zip is as reproducible as the exe.
python3 - "dist/$name" "dist/$name.zip" <<'PY'
import os, sys, zipfile
folder, target = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED) as z:
    for entry in sorted(os.listdir(folder)):
        info = zipfile.ZipInfo(entry, date_time=(2026, 1, 1, 0, 0, 0))
        info.external_attr = 0o644 << 16
        info.compress_type = zipfile.ZIP_DEFLATED
        with open(os.path.join(folder, entry), "rb") as f:
            z.writestr(info, f.read())
PY
echo "package: dist/$name.zip"
cat "dist/$name/SHA256SUMS"

# The Linux program from both copies: the Debian package from the first, and
# the archive for other systems from each, which must be the same bytes.
build_linux_copy() {
  local folder=$1
  cmake -S "$folder" -B "$folder/build-linux" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVELMORA_LINUX_APP=ON -DVELMORA_UNIT_TESTS=OFF -DVELMORA_BENCH=OFF >/dev/null
  cmake --build "$folder/build-linux" -j2 --target velmora >/dev/null
  "$folder/scripts/linux-archive.sh" "$folder/build-linux" "$folder/archive" >/dev/null
}
build_linux_copy "$first"
build_linux_copy "$second"
archive="velmora-$version-linux-x86_64.tar.gz"
sha256sum "$first/archive/$archive" "$second/archive/$archive" | sed "s|$work/||"
if ! cmp -s "$first/archive/$archive" "$second/archive/$archive"; then
  echo "package: the two Linux archives of HEAD differ; the release would not be reproducible:" >&2
  mkdir "$work/unpacked-a" "$work/unpacked-b"
  tar -xzf "$first/archive/$archive" -C "$work/unpacked-a"
  tar -xzf "$second/archive/$archive" -C "$work/unpacked-b"
  diff -r "$work/unpacked-a" "$work/unpacked-b" >&2 || true
  exit 1
fi
echo "package: two Linux archives made in different folders are byte-identical"
cp "$first/archive/$archive" "dist/$archive"
echo "package: dist/$archive ($(du -h "dist/$archive" | cut -f1))"

cmake --build "$first/build-linux" -j2 --target package >/dev/null
deb="velmora_${version}_amd64.deb"
cp "$first/build-linux/$deb" "dist/$deb"
echo "package: dist/$deb"

(cd dist && sha256sum "$name.zip" "$archive" "$deb" > SHA256SUMS)
echo "package: dist/SHA256SUMS"
cat dist/SHA256SUMS
