#!/bin/sh
# reader-window.sh PREFIX PACK READER ARTIFACTS PROBE [LINUX_PACK]
# Books made by the book tool from the Windows reader, started under Wine
# on a display of its own with a window manager (with-display.sh), driven
# from outside as a user would: the window is found by its title at the
# size and place the book asks for, the browser control lies over the page
# area and follows a resize (PROBE reports it from inside Wine), a click
# reaches the toolbar, the first page is bound through the book's handler in
# protocol mode (the handler's log) and from the temporary folder in folder
# mode, and the manager's close ends the program cleanly (exit code 0, no
# folder left). With LINUX_PACK (the Linux build's book tool, when it is
# there) the protocol-mode book is made on Linux from the same Windows
# reader as well, and opens the same way.
set -u
here=$(cd "$(dirname "$0")" && pwd)
prefix="$1"
pack="$2"
reader="$3"
artifacts="$4"
probe="$5"
linux_pack="${6:-}"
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
windows_path() {
  printf 'Z:%s' "$1" | tr '/' '\\'
}
# Starts the book with the handler's log and waits for its window.
start_book() {
  : >"$work/handler.log"
  (cd "$work" && QUILLBOOK_HANDLER_LOG="$(windows_path "$work/handler.log")" \
    exec sh "$here/../../../cmake/run-wine.sh" "$prefix" "$1") >"$work/reader.log" 2>&1 &
  reader_pid=$!
  window=""
  for _ in $(seq 1 120); do
    window=$(xdotool search --onlyvisible --name '^Window Book$' 2>/dev/null | head -n1)
    [ -n "$window" ] && break
    sleep 0.25
  done
  [ -n "$window" ] || fail "no reader window appeared"
}
# Sets control_* and area_* from the probe: the control's window and the
# page area's client area on the screen.
probe_control() {
  wine_run "$probe" 'Window Book' | tr -d '\r' >"$work/probe.txt" || { cat "$work/probe.txt" >&2; fail "the probe found no browser control"; }
  set -- $(grep '^control ' "$work/probe.txt")
  control_left=$2 control_top=$3 control_right=$4 control_bottom=$5
  set -- $(grep '^area ' "$work/probe.txt")
  area_left=$2 area_top=$3 area_right=$4 area_bottom=$5
  grep -qx 'visible 1' "$work/probe.txt" || fail "the browser control is hidden"
  grep -qx 'in-main 1' "$work/probe.txt" || fail "the page area is not inside the main window"
}
expect_control_over_area() {
  [ "$control_left $control_top $control_right $control_bottom" = "$area_left $area_top $area_right $area_bottom" ] ||
    fail "the control lies at $control_left,$control_top-$control_right,$control_bottom, the page area's client area at $area_left,$area_top-$area_right,$area_bottom"
  [ "$((control_right - control_left))" -gt 100 ] || fail "the page area is $((control_right - control_left)) pixels wide"
}
# The window manager's close is the close box's: the program ends with 0
# and its pages' folder goes with it.
close_book() {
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
  leftover=$(find "$TMPDIR" -maxdepth 1 -type d -name 'TMP*' | head -n1)
  [ -z "$leftover" ] || fail "the pages' folder is left: $leftover"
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

start_book book.exe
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

# The browser control lies over the page area, beside the open search
# panel; a resize of the main window by the window manager resizes it.
probe_control
expect_control_over_area
width_before=$((control_right - control_left))
xdotool windowsize "$window" $((WIDTH + 120)) "$HEIGHT"
for _ in $(seq 1 20); do
  sleep 0.25
  probe_control
  [ "$((control_right - control_left))" -ne "$width_before" ] && break
done
echo "browser control: $width_before pixels wide, $((control_right - control_left)) after the resize"
[ "$((control_right - control_left))" -eq "$((width_before + 120))" ] || fail "the control did not follow the resize"
expect_control_over_area
import -window root "$artifacts/win32-e2e-resized.png"
# In folder mode the control opens the pages from the folder: the handler
# serves none of them.
[ ! -s "$work/handler.log" ] || fail "the handler served pages in folder mode: $(cat "$work/handler.log")"
close_book

# A protocol-mode book: the control's own bind of the first page reaches
# the book's handler, which serves the page's bytes. Made by each system's
# book tool from the Windows reader.
printf '[cSettings]\r\nDATA=11010101100000000001\r\nhome=index.htm\r\n[cEve]\r\nwidth=640\r\nheight=480\r\nresize=1\r\n[cInfo]\r\ntitle=Window Book\r\n' >"$work/protocol.ini"
(cd "$work" && wine_run "$pack" build pages -o protocol.exe --settings protocol.ini --page-list pages.txt \
  --reader "$reader") >"$work/pack.log" 2>&1 || { cat "$work/pack.log" >&2; fail "the book tool failed"; }
books="protocol.exe"
if [ -x "$linux_pack" ]; then
  (cd "$work" && "$linux_pack" build pages -o linux-protocol.exe --settings protocol.ini --page-list pages.txt \
    --reader "$reader") >"$work/pack.log" 2>&1 || { cat "$work/pack.log" >&2; fail "the Linux book tool failed"; }
  books="$books linux-protocol.exe"
else
  echo "no Linux book tool at '$linux_pack': the book made on Linux is not opened"
fi
page_bytes=$(wc -c <"$work/pages/index.htm")
for book in $books; do
  echo "opening $book"
  start_book "$book"
  for _ in $(seq 1 40); do
    grep -q '^http://quillbook/index.htm ' "$work/handler.log" && break
    sleep 0.25
  done
  echo "handler log:"
  cat "$work/handler.log"
  grep -qx "http://quillbook/index.htm $page_bytes" "$work/handler.log" ||
    fail "$book: the handler did not serve the first page's $page_bytes bytes"
  probe_control
  expect_control_over_area
  import -window root "$artifacts/win32-e2e-${book%.exe}.png"
  close_book
done
echo "PASS"
