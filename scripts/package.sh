#!/usr/bin/env bash
# Makes the release for players from the committed HEAD:
#   dist/Velmora-<version>-win64.zip  Velmora.exe, the players' guide, SHA256SUMS
#   dist/velmora_<version>_amd64.deb  the Linux program, desktop entry, icon,
#                                     the players' guide
#   dist/velmora-<version>-linux-x86_64.tar.gz  the Linux program for other
#                                     systems, with the libraries it needs
#   dist/SHA256SUMS                   the checksums of the three
# Everything is built twice, from two copies of the commit in different
# folders, one after the other, and the script fails unless the exe, the
# Linux program, the zip, the archive and the .deb of both builds are
# byte-identical: players are asked to trust a program that sees their keys,
# so anyone must be able to rebuild it and get the same SHA-256.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
cd "$root"

if [[ -n $(git status --porcelain --untracked-files=no) ]]; then
  echo "package: note: uncommitted changes are not packaged; the release is built from HEAD" >&2
fi

# Every time a tool writes into a file (Qt's resource compiler for each
# resource, dpkg-deb and CPack for each packed file) is the commit's own.
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct HEAD)
export SOURCE_DATE_EPOCH
version=$(sed -n 's/^project(Velmora VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name="Velmora-$version-win64"
archive="velmora-$version-linux-x86_64.tar.gz"
deb="velmora_${version}_amd64.deb"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# build_copy FOLDER: exports HEAD into FOLDER and makes every release file
# there, in FOLDER/out.
build_copy() {
  local folder=$1
  mkdir -p "$folder/out"
  git archive HEAD | tar -x -C "$folder"

  cmake -S "$folder" -B "$folder/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$folder/cmake/mingw-w64-x86_64.cmake" >/dev/null
  cmake --build "$folder/build" -j2 --target Velmora >/dev/null
  "$folder/scripts/windows-zip.sh" "$folder/build/Velmora.exe" "$folder/out" >/dev/null

  cmake -S "$folder" -B "$folder/build-linux" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVELMORA_LINUX_APP=ON -DVELMORA_UNIT_TESTS=OFF -DVELMORA_BENCH=OFF >/dev/null
  cmake --build "$folder/build-linux" -j2 --target velmora >/dev/null
  cp "$folder/build-linux/x11/app/velmora" "$folder/out/velmora"
  "$folder/scripts/linux-archive.sh" "$folder/build-linux" "$folder/out" >/dev/null
  cmake --build "$folder/build-linux" -j2 --target package >/dev/null
  cp "$folder/build-linux/$deb" "$folder/out/$deb"
}

first="$work/a"
second="$work/another/folder/b"
build_copy "$first"
build_copy "$second"

# What differs between the two builds, for the one who has to mend it.
show_difference() {
  local a=$1 b=$2
  case $a in
    *.zip) python3 -c 'import sys, zipfile
for p in sys.argv[1:]:
    print(p, [(i.filename, i.date_time, i.CRC) for i in zipfile.ZipFile(p).infolist()])' "$a" "$b" ;;
    *.tar.gz)
      mkdir -p "$work/unpacked-a" "$work/unpacked-b"
      tar -xzf "$a" -C "$work/unpacked-a"
      tar -xzf "$b" -C "$work/unpacked-b"
      diff -r "$work/unpacked-a" "$work/unpacked-b" || true
      tar -tvzf "$a" > "$work/list-a"
      tar -tvzf "$b" > "$work/list-b"
      diff "$work/list-a" "$work/list-b" || true ;;
    *.deb)
      for part in a b; do
        local file=$a
        [[ $part == b ]] && file=$b
        mkdir -p "$work/deb-$part"
        (cd "$work/deb-$part" && ar tv "$file" && ar x "$file" && tar -tvf data.tar.* && tar -tvf control.tar.*) > "$work/deb-$part.list"
      done
      diff "$work/deb-a.list" "$work/deb-b.list" || true
      cmp -l "$a" "$b" | head -n 20 || true ;;
    *) cmp -l "$a" "$b" | head -n 20 || true ;;
  esac
}

different=0
for file in "$name/Velmora.exe" velmora "$name.zip" "$archive" "$deb"; do
  if cmp -s "$first/out/$file" "$second/out/$file"; then
    echo "package: $file: the same in both builds, $(sha256sum < "$first/out/$file" | cut -d' ' -f1)"
  else
    echo "package: $file differs between the two builds; the release would not be reproducible:" >&2
    show_difference "$first/out/$file" "$second/out/$file" >&2
    different=1
  fi
done
((different == 0)) || exit 1

mkdir -p dist
rm -rf "dist/$name"
cp -r "$first/out/$name" "$first/out/$name.zip" "$first/out/$archive" "$first/out/$deb" dist/
(cd dist && sha256sum "$name.zip" "$archive" "$deb" > SHA256SUMS)
echo "package: dist/$name.zip, dist/$archive ($(du -h "dist/$archive" | cut -f1)), dist/$deb"
echo "package: dist/SHA256SUMS"
cat dist/SHA256SUMS
