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
export TMP="$(windows_path "$TMPDIR")"
export TEMP="$TMP"
exec wine "$@"
