#!/bin/sh
# Runs one test program in a desktop of its own: a fresh temporary folder,
# key store and XDG folders for this run alone, removed afterwards. Tests of
# one suite run in parallel processes, so nothing they write may be shared.
set -u
base="$1"
shift
mkdir -p "$base"
run=$(mktemp -d "$base/run-XXXXXX") || exit 1
mkdir -p "$run/tmp" "$run/config" "$run/data" "$run/cache"
mkdir -m 700 "$run/runtime"
export TMPDIR="$run/tmp"
export XDG_CONFIG_HOME="$run/config"
export XDG_DATA_HOME="$run/data"
export XDG_CACHE_HOME="$run/cache"
export XDG_RUNTIME_DIR="$run/runtime"
export QUILLBOOK_REGISTRY="$run/registry.sqlite3"
"$@"
status=$?
chmod -R u+w "$run" 2>/dev/null
rm -rf "$run"
exit $status
