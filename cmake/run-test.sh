#!/bin/sh
# Runs one test program in a desktop of its own: a fresh temporary folder,
# key store and XDG folders for this run alone, removed afterwards. Tests of
# one suite run in parallel processes, so nothing they write may be shared.
#
# A test may act only inside folders it made. As a tripwire, marker files are
# put beside the run's folders and in the folders above the run folder, up to
# the build folder; a run after which one of them has gone fails loudly,
# whatever the test program answered.
set -u
base="$1"
shift
mkdir -p "$base"
run=$(mktemp -d "$base/run-XXXXXX") || exit 1
mkdir -p "$run/tmp" "$run/config" "$run/data" "$run/cache"
mkdir -m 700 "$run/runtime"

name=$(basename "$run")
markers=""
for folder in "$run" "$base" "$base/.." "$base/../.."; do
  marker="$folder/.tripwire-$name"
  if echo "$name" > "$marker"; then markers="$markers
$marker"; fi
done

export TMPDIR="$run/tmp"
export XDG_CONFIG_HOME="$run/config"
export XDG_DATA_HOME="$run/data"
export XDG_CACHE_HOME="$run/cache"
export XDG_RUNTIME_DIR="$run/runtime"
export QUILLBOOK_REGISTRY="$run/registry.sqlite3"
"$@"
status=$?

# One marker a line: folder names may hold blanks.
newline='
'
IFS=$newline
set -f
for marker in $markers; do
  [ -n "$marker" ] || continue
  if [ ! -f "$marker" ]; then
    echo "TRIPWIRE: $marker has gone: the test removed something outside its own folders" >&2
    status=99
  else
    rm -f "$marker"
  fi
done
unset IFS
set +f

chmod -R u+w "$run" 2>/dev/null
rm -rf "$run"
exit $status
