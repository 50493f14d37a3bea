#!/bin/sh
# run-wine.sh PREFIX PROGRAM [ARGS...]
# Runs a Windows test program under Wine in the given prefix. run-test.sh
# has made this run's own folders; the program gets its temporary folder as
# a Windows path (the prefix's drive Z: is the root of the file system).
set -u
here=$(dirname "$0")
. "$here/wine-env.sh"
export WINEPREFIX="$1"
shift
windows_path() {
  printf 'Z:%s' "$1" | tr '/' '\\'
}
# Wine takes TMP and TEMP from the prefix's registry, never from here; the
# prefix names this variable there instead (see wine-prefix.sh).
export QUILLBOOK_WINE_TMP="$(windows_path "$TMPDIR")"
exec wine "$@"
