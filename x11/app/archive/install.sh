#!/bin/sh
# Puts Velmora in this user's application menu, without root: a desktop
# entry that starts the program in this folder, and its icon, under
# ~/.local/share. Run it again after moving the folder.
#   ./install.sh           add the entry and the icon
#   ./install.sh --remove  take them away again, with the folders made for them
set -eu

here=$(cd "$(dirname "$0")" && pwd -P)
data=${XDG_DATA_HOME:-$HOME/.local/share}
entry_dir=$data/applications
icon_dir=$data/icons/hicolor/256x256/apps
entry=$entry_dir/velmora.desktop
icon=$icon_dir/velmora.png

# Removes DIR and then its parents while they are empty, up to the home
# folder, so a folder made for the entry does not stay behind.
remove_empty_folders() {
  dir=$1
  while [ "$dir" != "$HOME" ] && [ "$dir" != / ] && rmdir "$dir" 2>/dev/null; do
    dir=$(dirname "$dir")
  done
}

# The program's path as a desktop entry's Exec wants it: quoted, with ", `,
# $ and \ escaped inside the quotes, then \ escaped again for the file's own
# string syntax, and % doubled.
exec_path() {
  printf '%s' "$1" | sed -e 's/[\\"`$]/\\&/g' -e 's/\\/\\\\/g' -e 's/%/%%/g'
}

case ${1:-} in
  --remove)
    rm -f "$entry" "$icon"
    remove_empty_folders "$entry_dir"
    remove_empty_folders "$icon_dir"
    echo "Velmora: removed from the application menu"
    ;;
  "")
    case $here in
      *"
"*) echo "Velmora: the folder's path holds a line break; move the folder first" >&2; exit 1 ;;
    esac
    mkdir -p "$entry_dir" "$icon_dir"
    cp "$here/velmora.png" "$icon"
    sed -e "s|^Exec=.*|Exec=\"$(exec_path "$here/velmora" | sed 's/[|&\\]/\\&/g')\"|" \
        "$here/velmora.desktop" > "$entry"
    echo "Velmora: added to the application menu ($entry)"
    ;;
  *)
    echo "usage: $0 [--remove]" >&2
    exit 2
    ;;
esac
