#!/bin/sh
# with-display.sh COMMAND [ARGS...]
# Runs a command on an X server of its own (Xvfb) with a window manager
# (openbox) on it, so that frames, placement, activation and the manager's
# close are real, and no other test's windows, pointer or focus get in the
# way. DISPLAY names that server for the command; the server and the
# manager go when the command ends.
set -u
work=$(mktemp -d "${TMPDIR:-/tmp}/display-XXXXXX") || exit 1
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
server=$!
# Xvfb writes its display number once it takes clients.
for _ in $(seq 1 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
if [ ! -s "$work/display" ]; then
  echo "with-display.sh: Xvfb did not start" >&2
  cat "$work/xvfb.log" >&2
  kill "$server" 2>/dev/null
  rm -rf "$work"
  exit 1
fi
DISPLAY=":$(head -n1 "$work/display")"
export DISPLAY
openbox --sm-disable >"$work/openbox.log" 2>&1 &
manager=$!
for _ in $(seq 1 100); do
  wmctrl -m >/dev/null 2>&1 && break
  sleep 0.1
done
"$@"
status=$?
kill "$manager" "$server" 2>/dev/null
wait "$manager" "$server" 2>/dev/null
rm -rf "$work"
exit $status
