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
# The screenshot is taken once the page is drawn (a point of the page area
# left of the text shows the page background, #0d1730) and the splash has
# closed on its timer. A start that shows nothing within a minute is
# reported, with the screen as it was.
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  "$1" & pid=$!
  shown=no
  for _ in $(seq 600); do
    window=$(xdotool search --onlyvisible --name "^The Night Sky\$" 2>/dev/null | head -n 1 || true)
    if [ -n "$window" ] && import -window "$window" "$2" 2>/dev/null &&
       [ "$(convert "$2" -format "%[hex:p{8,600}]" info: 2>/dev/null)" = 0D1730 ] &&
       [ -z "$(xdotool search --onlyvisible --name "^SplashScreen\$" 2>/dev/null || true)" ]; then
      shown=yes
      break
    fi
    sleep 0.1
  done
  import -window root "$2"
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  [ "$shown" = yes ]
' _ "$book" "$shot" || { echo "The book showed no page under Xvfb within a minute; the screen is in $shot" >&2; exit 1; }
echo "No display here: the book ran under Xvfb; its screenshot is $shot"
