#!/bin/sh
# wine-prefix.sh create|remove PREFIX
# Makes a fresh Wine prefix for one run of the Windows tests, or stops its
# server and removes it.
set -eu
here=$(dirname "$0")
. "$here/wine-env.sh"
action="$1"
export WINEPREFIX="$2"
case "$action" in
  create)
    if [ -d "$WINEPREFIX" ]; then wineserver -k 2>/dev/null || true; fi
    rm -rf "$WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    # No display is needed: the set-up window is only shown when there is one.
    DISPLAY= wineboot --init
    # Each test program's temporary folder is its own run folder (which
    # run-wine.sh passes in QUILLBOOK_WINE_TMP), not the prefix's.
    for name in TEMP TMP; do
      wine reg add 'HKCU\Environment' /v "$name" /t REG_EXPAND_SZ /d '%QUILLBOOK_WINE_TMP%' /f >/dev/null
    done
    # http is not an outside "URL Protocol" in the test prefix, so that no
    # program of the prefix takes the tests' http addresses over.
    wine reg delete 'HKCR\http' /v 'URL Protocol' /f >/dev/null 2>&1 || true
    wineserver -w
    ;;
  remove)
    wineserver -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
    ;;
  *)
    echo "usage: $0 create|remove PREFIX" >&2
    exit 2
    ;;
esac
