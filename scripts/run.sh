#!/usr/bin/env bash
# Installs what is missing, builds, makes the sample book and opens it.
# Without a display the book opens under Xvfb for a few seconds, and a
# screenshot of it is saved.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
book=build/examples/sample-book/sample-book
echo "Sample book: $book"

if [ -n "${DISPLAY:-}" ]; then
  exec "$book"
fi

shot=build/sample-book.png
export WEBKIT_DISABLE_DMABUF_RENDERER=1
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  "$1" & pid=$!
  sleep 6
  import -window root "$2"
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
' _ "$book" "$shot"
echo "No display here: the book ran under Xvfb; its screenshot is $shot"
