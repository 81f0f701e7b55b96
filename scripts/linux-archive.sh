#!/usr/bin/env bash
# linux-archive.sh BUILD_DIR OUT_DIR: makes OUT_DIR/velmora-<version>-linux-x86_64.tar.gz
# from the Linux build in BUILD_DIR, for players whose system has no .deb:
# one folder that runs wherever it is unpacked, with the program, the Qt
# libraries and platform plugins it loads, the font its captions need, the
# icon, Qt's own Chinese translations, the desktop entry, install.sh, a short
# README and the players' guide (使用说明.txt). The X11 platform
# plugin draws the window; the Wayland one (with the shell and decoration
# plugins it loads) only shows the box that says a Wayland session without
# XWayland has no X display for Velmora.
#
# What travels is read from the program's and the plugins' own dependencies
# (their NEEDED entries, resolved as the loader does): everything they load
# but the libraries every X11 desktop has, which stay the system's. Each
# bundled file finds the others through its RUNPATH ($ORIGIN), so nobody
# sets LD_LIBRARY_PATH. Fixed times, owners and order: the same build gives
# the same bytes wherever it is made.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)

version=$(sed -n 's/^project(Velmora VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
name="velmora-$version-linux-x86_64"
program="$build/x11/app/velmora"
plugin_dir=$(qtpaths6 --query QT_INSTALL_PLUGINS)
# Each plugin by its folder under the plugins folder.
plugins=(
  platforms/libqxcb.so
  platforms/libqwayland-generic.so
  wayland-shell-integration/libxdg-shell.so
  wayland-decoration-client/libbradient.so
)
translation_dir=$(qtpaths6 --query QT_INSTALL_TRANSLATIONS)
translations=("$translation_dir/qtbase_zh_CN.qm" "$translation_dir/qtbase_zh_TW.qm")
font=/usr/share/fonts/truetype/arphic/uming.ttc
font_licence=/usr/share/doc/fonts-arphic-uming/copyright

# Sonames left to the system: the C and C++ runtimes, zlib, GLib, D-Bus,
# libX11, libX11-xcb, libxcb, libXext, libXi, libXtst, OpenGL (with the
# dispatch libraries libGL and libOpenGL load), fontconfig and freetype.
# Whatever only these load is the system's too.
system_sonames='^(libc\.so\.6|libm\.so\.6|libpthread\.so\.0|libdl\.so\.2|librt\.so\.1|ld-linux-x86-64\.so\.2|libstdc\+\+\.so\.6|libgcc_s\.so\.1|libz\.so\.1|lib(glib|gobject|gio|gmodule|gthread)-2\.0\.so\.0|libdbus-1\.so\.3|libX11\.so\.6|libX11-xcb\.so\.1|libxcb\.so\.1|libXext\.so\.6|libXi\.so\.6|libXtst\.so\.6|libGL\.so\.1|libEGL\.so\.1|libOpenGL\.so\.0|libGLX\.so\.0|libGLdispatch\.so\.0|libfontconfig\.so\.1|libfreetype\.so\.6)$'

needed() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'; }

# Where the loader finds each soname the program and the plugins load.
declare -A path_of
while read -r soname _ path _; do
  [[ $path == /* ]] && path_of[$soname]=$path
done < <(ldd "$program" "${plugins[@]/#/$plugin_dir/}" | grep '=>')

# The libraries to carry: a walk of NEEDED from the program and the plugins
# that stops at the system's libraries.
declare -A bundled
walk() {
  local soname
  for soname in $(needed "$1"); do
    [[ $soname =~ $system_sonames || -n ${bundled[$soname]:-} ]] && continue
    if [[ -z ${path_of[$soname]:-} ]]; then
      echo "linux-archive: $1 needs $soname, which the loader cannot find" >&2
      exit 1
    fi
    bundled[$soname]=${path_of[$soname]}
    walk "${path_of[$soname]}"
  done
}
walk "$program"
for p in "${plugins[@]}"; do walk "$plugin_dir/$p"; done

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
top="$stage/$name"
mkdir -p "$top/lib" "$top/fonts" "$top/licences"

cp "$program" "$top/velmora"
for p in "${plugins[@]}"; do
  mkdir -p "$top/plugins/$(dirname "$p")"
  cp "$plugin_dir/$p" "$top/plugins/$p"
done
for soname in "${!bundled[@]}"; do cp "${bundled[$soname]}" "$top/lib/$soname"; done
strip --strip-unneeded "$top/velmora" "${plugins[@]/#/$top/plugins/}" "$top/lib/"*
patchelf --set-rpath '$ORIGIN/lib' "$top/velmora"
for p in "${plugins[@]}"; do patchelf --set-rpath '$ORIGIN/../../lib' "$top/plugins/$p"; done
for lib in "$top/lib/"*; do patchelf --set-rpath '$ORIGIN' "$lib"; done

# Qt looks for its plugins and its own translations beside the program,
# never in a system Qt's folders.
printf '[Paths]\nPlugins = plugins\nTranslations = translations\n' > "$top/qt.conf"
# Qt's own texts (a message box's buttons) in Chinese, as the program's are.
mkdir -p "$top/translations"
cp "${translations[@]}" "$top/translations/"

cp "$font" "$top/fonts/"
cp "$font_licence" "$top/fonts/uming-LICENSE.txt"
# The Debian package a file came from; dpkg may know it by its /usr path or
# its /lib one (merged /usr), by the link's name or the file's.
package_of() {
  local file candidate
  for file in "$1" "$(readlink -f "$1")"; do
    for candidate in "$file" "/usr${file#/usr}" "${file#/usr}"; do
      dpkg -S "$candidate" 2>/dev/null | head -n 1 | cut -d: -f1 | grep . && return 0
    done
  done
  echo "linux-archive: no Debian package holds $1" >&2
  return 1
}
# Each bundled file's licence, from the Debian package it came from.
for file in "${plugins[@]/#/$plugin_dir/}" "${bundled[@]}" "${translations[@]}"; do
  package=$(package_of "$file")
  cp "/usr/share/doc/$package/copyright" "$top/licences/$package.txt"
done

cp "$root/resources/velmora.png" "$top/"
cp "$root/x11/app/velmora.desktop" "$top/"
cp "$root/x11/app/archive/install.sh" "$top/"
cp "$root/x11/app/archive/README" "$top/"
python3 "$root/scripts/guide_text.py" "$root/docs/players-guide.zh-CN.md" "$top/使用说明.txt"

chmod -R u=rwX,go=rX "$top"
chmod 755 "$top/velmora" "$top/install.sh"
tar --sort=name --mtime='2026-01-01 00:00:00Z' --owner=0 --group=0 --numeric-owner \
  --format=gnu -C "$stage" -cf - "$name" | gzip -9n > "$out/$name.tar.gz"
echo "$out/$name.tar.gz"
