#!/bin/sh
# reader-window.sh PREFIX PACK READER ARTIFACTS
# A book made by the book tool from the Windows reader, started under Wine
# on a display of its own with a window manager (with-display.sh), driven
# from outside as a user would: its window is found by its title at the
# size and place the book asks for, a click reaches the toolbar, and the
# manager's close ends the program cleanly (exit code 0, no folder left).
set -u
here=$(cd "$(dirname "$0")" && pwd)
prefix="$1"
pack="$2"
reader="$3"
artifacts="$4"
mkdir -p "$artifacts"
work=$(mktemp -d "$TMPDIR/window-XXXXXX") || exit 1
reader_pid=""
# However the script ends, a reader still running is ended and the work
# folder goes.
clean_up() {
  if [ -n "$reader_pid" ] && kill -0 "$reader_pid" 2>/dev/null; then
    kill "$reader_pid" 2>/dev/null
    wait "$reader_pid" 2>/dev/null
  fi
  rm -rf "$work"
}
trap clean_up EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
wine_run() {
  sh "$here/../../../cmake/run-wine.sh" "$prefix" "$@"
}

mkdir "$work/pages"
printf '<html><head><title>Window Book</title></head><body><p>first</p></body></html>' >"$work/pages/index.htm"
printf 'index.htm\r\n' >"$work/pages.txt"
# A folder-mode book (the pages are written to a folder that must go at
# the end) with a toolbar of captions.
printf '[cSettings]\r\nDATA=11010101100000000101\r\nhome=index.htm\r\n[cEve]\r\nwidth=640\r\nheight=480\r\nresize=1\r\n[cInfo]\r\ntitle=Window Book\r\n[cTool]\r\nBL1=Back\r\nBL2=Next\r\nBL4=Home\r\nBL6=Search\r\nBL8=About\r\nBL9=Exit\r\n' >"$work/settings.ini"
# The Back button's glyph: red, its bottom-left corner (the transparent
# colour) white.
convert -size 24x24 xc:'#FF0000' -fill white -draw 'point 0,23' BMP3:"$work/back.bmp" ||
  fail "cannot draw the glyph"
(cd "$work" && wine_run "$pack" build pages -o book.exe --settings settings.ini --page-list pages.txt \
  --glyph 1=back.bmp --reader "$reader") >"$work/pack.log" 2>&1 || { cat "$work/pack.log" >&2; fail "the book tool failed"; }

(cd "$work" && exec sh "$here/../../../cmake/run-wine.sh" "$prefix" book.exe) >"$work/reader.log" 2>&1 &
reader_pid=$!
window=""
for _ in $(seq 1 120); do
  window=$(xdotool search --onlyvisible --name '^Window Book$' 2>/dev/null | head -n1)
  [ -n "$window" ] && break
  sleep 0.25
done
[ -n "$window" ] || fail "no reader window appeared"
sleep 1.5
import -window root "$artifacts/win32-e2e-reader.png"

# The X window is the client area; the Windows frame of a sizeable border
# (4 pixels a side under Wine's metrics) makes the book's 640 pixels.
eval "$(xdotool getwindowgeometry --shell "$window")"
echo "reader client area on X: ${WIDTH}x${HEIGHT} at ${X},${Y}"
[ "$((WIDTH + 8))" -eq 640 ] || fail "the window is $WIDTH pixels wide inside, not 640 outside"
[ "$HEIGHT" -lt 480 ] && [ "$HEIGHT" -gt 400 ] || fail "the window is $HEIGHT pixels high inside"
centre=$((X + WIDTH / 2))
[ "$centre" -ge 638 ] && [ "$centre" -le 642 ] || fail "the window is not centred: its middle is at $centre"

# The glyph as the X server shows it: the screen's pure red is the glyph's,
# all of it but the transparent corner, inside the window's width.
red=$(convert "$artifacts/win32-e2e-reader.png" -fill black +opaque '#FF0000' -fill white -opaque '#FF0000' \
  -format '%[fx:round(mean*w*h)]' info:)
echo "red glyph pixels on the screen: $red"
[ "$red" -eq 575 ] || fail "the screen shows $red pixels of the glyph's red, not 575"
glyph_left=$(convert "$artifacts/win32-e2e-reader.png" -fill black +opaque '#FF0000' -fill white -opaque '#FF0000' \
  -trim -format '%X' info:)
glyph_left=${glyph_left#+}
[ "$glyph_left" -ge "$X" ] && [ "$glyph_left" -lt "$((X + 100))" ] ||
  fail "the glyph is at $glyph_left, not at the toolbar's left end"

# A click on the toolbar's Search button opens the search panel.
before="$artifacts/win32-e2e-before-search.png"
after="$artifacts/win32-e2e-search.png"
import -window root "$before"
xdotool mousemove --window "$window" 205 40 click 1
sleep 1
import -window root "$after"
changed=$(compare -metric AE -crop 180x300+$((X + 5))+$((Y + 80)) "$before" "$after" null: 2>&1 | cut -d' ' -f1)
echo "pixels changed where the search panel opens: $changed"
[ "${changed%%.*}" -gt 500 ] || fail "the click on Search showed no search panel"

# The window manager's close is the close box's: the program ends with 0.
wmctrl -c 'Window Book' || fail "wmctrl found no window to close"
for _ in $(seq 1 80); do
  kill -0 "$reader_pid" 2>/dev/null || break
  sleep 0.25
done
if kill -0 "$reader_pid" 2>/dev/null; then
  kill "$reader_pid"
  fail "the reader did not end after the close"
fi
wait "$reader_pid"
status=$?
cat "$work/reader.log"
[ "$status" -eq 0 ] || fail "the reader ended with $status"
# The pages' folder went with the window.
leftover=$(find "$TMPDIR" -maxdepth 1 -type d -name 'TMP*' | head -n1)
[ -z "$leftover" ] || fail "the pages' folder is left: $leftover"
echo "PASS"
