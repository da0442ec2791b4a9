#!/usr/bin/env bash
# Runs test programs on a display of their own under a window manager
# (Xvfb and openbox), where windows have frames as an operator's do:
#   run_under_wm.sh "<program> [test function...]" ...
# Each argument is one program with the test functions to run (all when
# none is named). Exits 77 (skipped) when Xvfb or openbox is missing or
# does not start.
set -uo pipefail

for tool in Xvfb openbox; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (tools/deps.sh installs it)"
    exit 77
  fi
done

tmp=$(mktemp -d)
chmod 700 "$tmp"
xvfb="" wm=""
cleanup() {
  [ -n "$wm" ] && kill "$wm" 2>/dev/null && wait "$wm" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
trap "exit 143" INT TERM

# Waits up to 10 s for a file to be written. A display that does not start
# is this machine's, not a fault of the tests: they are skipped.
await() {
  for _ in $(seq 100); do
    [ -s "$1" ] && return 0
    sleep 0.1
  done
  echo "SKIP: $2" >&2
  exit 77
}

# A free display: Xvfb picks the number and writes it once it takes clients.
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
xvfb=$!
await "$tmp/display" "Xvfb did not start: $(cat "$tmp/xvfb.log")"
export DISPLAY=":$(head -n1 "$tmp/display")"
export HOME="$tmp" XDG_CONFIG_HOME="$tmp/config" XDG_RUNTIME_DIR="$tmp"
# No session bus: none is started for the display either.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$tmp/no-bus"
openbox --sm-disable --startup "sh -c 'echo up > $tmp/wm'" >"$tmp/openbox.log" 2>&1 &
wm=$!
await "$tmp/wm" "openbox did not start: $(cat "$tmp/openbox.log")"

export QT_QPA_PLATFORM=xcb
failed=0
for run in "$@"; do
  read -r -a command <<<"$run"
  echo "== ${command[*]##*/} (Xvfb $DISPLAY, openbox)"
  "${command[@]}" || failed=1
done
exit $failed
