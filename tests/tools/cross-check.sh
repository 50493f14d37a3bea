#!/bin/sh
# cross-check.sh SOURCE_DIR WINEPREFIX LINUX_PACK WINDOWS_PACK WINDOWS_STAND_IN
#
# A book made by quillbook-pack on one system is read back by the other
# system's quillbook-pack: the Windows tool runs under Wine, the Linux tool
# as it is. Both build the same folder into the same bytes, each checks and
# lists the other's book as its own, and each finds the same fault in a
# book that has one. Exits 77 (skipped) when the Linux build is missing.
set -eu
source_dir="$1"
prefix="$2"
linux_pack="$3"
windows_pack="$4"
stand_in="$5"

if [ ! -x "$linux_pack" ]; then
  echo "skipped: no Linux build of quillbook-pack at $linux_pack (scripts/build.sh makes it)"
  exit 77
fi

windows() {
  sh "$source_dir/cmake/run-wine.sh" "$prefix" "$windows_pack" "$@"
}

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

work=$(mktemp -d "${TMPDIR:-/tmp}/cross-check-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

# Pages of every kind the archive must carry: sub-folders, a blank and a
# non-ASCII letter in a name, an empty page, and binary bytes that hold the
# archive's own marker texts.
mkdir -p pages/sub "pages/pictures"
printf '<html><head><title>Both</title></head><body><a href="sub/two.htm">two</a></body></html>' > pages/index.htm
printf '<p>two</p>' > pages/sub/two.htm
printf 'a blank in the name' > "pages/with space.txt"
accented="caf$(printf '\303\251').txt"
printf 'caf\303\251' > "pages/$accented"
: > pages/empty.txt
printf '\211PNG\r\n\032\n#1!#\266!2!#SUB/TWO.HTM\000\377' > pages/pictures/dot.png
printf '[cSettings]\nDATA=11010101100000000001\nhome=index.htm\n[cInfo]\ntitle=Both\n' > settings.ini
printf 'index.htm\nsub/two.htm\n' > pages.txt
printf 'index.htm\nsub/missing.htm\n' > broken-pages.txt
options="--settings settings.ini --page-list pages.txt"

# The same folder and reader give the same bytes on both systems.
# shellcheck disable=SC2086
windows build pages -o from-windows.exe --reader "$(printf 'Z:%s' "$stand_in" | tr '/' '\\')" $options \
  || fail "quillbook-pack.exe build"
# shellcheck disable=SC2086
"$linux_pack" build pages -o from-linux-same-reader --reader "$stand_in" $options || fail "quillbook-pack build"
cmp from-windows.exe from-linux-same-reader || fail "the two systems built different bytes from one folder"

# A book of the Linux reader, read back on Windows, and the Windows book
# read back on Linux; each check and list must give what the other gives.
# shellcheck disable=SC2086
"$linux_pack" build pages -o from-linux $options || fail "quillbook-pack build with the Linux reader"
"$linux_pack" check from-windows.exe > linux-check.txt || fail "Linux check of the Windows book: $(cat linux-check.txt)"
windows check from-linux > windows-check.txt 2> windows-check.err || fail "Windows check of the Linux book: $(cat windows-check.txt)"
[ "$(sed 's/^from-windows.exe: //' linux-check.txt)" = "$(sed 's/^from-linux: //' windows-check.txt)" ] \
  || fail "the checks differ: $(cat linux-check.txt) / $(cat windows-check.txt)"
grep -q '^from-linux: 8 entries, sound$' windows-check.txt || fail "unexpected Windows check: $(cat windows-check.txt)"
"$linux_pack" list from-windows.exe > linux-list.txt
windows list from-linux > windows-list.txt
cmp linux-list.txt windows-list.txt || fail "the lists differ"
for entry in index.htm pictures/dot.png "$accented" XSE1.MOXE; do
  "$linux_pack" cat from-windows.exe "$entry" > linux-entry
  windows cat from-linux "$entry" > windows-entry
  cmp linux-entry windows-entry || fail "entry $entry reads differently"
done
cmp -s linux-entry settings.ini && fail "settings were stored without CR LF line ends"

# The Windows book starts under Wine and finds its own entries.
sh "$source_dir/cmake/run-wine.sh" "$prefix" "$work/from-windows.exe" | tr -d '\r' > started.txt \
  || fail "the Windows book did not start"
cmp started.txt linux-list.txt || fail "the Windows book finds other entries than the list: $(cat started.txt)"

# A fault is found by both systems, in the other's book.
windows build pages -o broken-windows.exe --reader "$(printf 'Z:%s' "$stand_in" | tr '/' '\\')" \
  --settings settings.ini --page-list broken-pages.txt 2> /dev/null || fail "quillbook-pack.exe build of the broken book"
"$linux_pack" build pages -o broken-linux --settings settings.ini --page-list broken-pages.txt 2> /dev/null \
  || fail "quillbook-pack build of the broken book"
if "$linux_pack" check broken-windows.exe > linux-broken.txt; then fail "Linux check passed a broken book"; fi
if windows check broken-linux > windows-broken.txt 2> /dev/null; then fail "Windows check passed a broken book"; fi
expected='XSE2.MOXE: page list line 2 names no entry: "sub/missing.htm"'
grep -qF "broken-windows.exe: $expected" linux-broken.txt || fail "Linux check: $(cat linux-broken.txt)"
grep -qF "broken-linux: $expected" windows-broken.txt || fail "Windows check: $(cat windows-broken.txt)"

echo "cross-check passed: each system's quillbook-pack reads the other's books"
