#!/bin/sh
# Runs a test program on a private X server of a known size and full colour depth.
# The server takes a free display number itself (-displayfd) and says which: picking one
# beforehand, as xvfb-run -a does, races the other tests starting servers at the same time, and
# the loser's program cannot connect. -noreset: a server resets whenever its last client leaves,
# and a client connecting meanwhile (the window manager while a probe disconnects) is refused.
set -eu
dir=$(mktemp -d "${TMPDIR:-/tmp}/zent-xvfb.XXXXXX")
server=
cleanup() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP
mkfifo "$dir/number"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$dir/number" 2>"$dir/log" &
server=$!
# The server writes the number once it listens; if it dies first the pipe just ends.
if ! read -r number <"$dir/number"; then
  echo "with-xvfb: Xvfb did not start:" >&2
  cat "$dir/log" >&2
  exit 1
fi
status=0
DISPLAY=":$number" "$@" || status=$?
exit "$status"
