#!/usr/bin/env bash
# windows-zip.sh EXE OUT_DIR: makes OUT_DIR/Velmora-<version>-win64.zip, and
# the folder it holds, OUT_DIR/Velmora-<version>-win64: Velmora.exe, the
# players' guide as plain text (使用说明.txt, as Notepad reads it) and
# SHA256SUMS of the two. Fixed times and order: the same exe gives the same
# zip wherever it is made.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
exe=$1
mkdir -p "$2"
out=$(cd "$2" && pwd)

version=$(sed -n 's/^project(Velmora VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
name="Velmora-$version-win64"
folder="$out/$name"
rm -rf "$folder" "$out/$name.zip"
mkdir "$folder"
cp "$exe" "$folder/Velmora.exe"
python3 "$root/scripts/guide_text.py" --windows "$root/docs/players-guide.zh-CN.md" \
  "$folder/使用说明.txt"
(cd "$folder" && sha256sum Velmora.exe 使用说明.txt > SHA256SUMS)
python3 - "$folder" "$out/$name.zip" <<'PY'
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
echo "$out/$name.zip"
