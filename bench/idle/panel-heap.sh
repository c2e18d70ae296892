#!/usr/bin/env bash
# What the shell's heap holds at one point of an idle session: zent-shell with every module runs
# under heaptrack, its icon docked in a tray on a private X server and session bus, and is
# killed at the point, so that heaptrack's "leaked" list is what was live there; just before,
# malloc_info shows what malloc keeps free (the arenas' free chunks and what stays of the top).
#   bench/idle/panel-heap.sh BUILD POINT OUT
# POINT: started (start-up settled, panel never shown) or closed (the panel opened and closed
# once, then closed LONG seconds, default 75: past the shell's one-minute release). OUT gets
# heaptrack's file (OUT.zst), its report (OUT.txt), the live bytes by stack (OUT.stacks, for
# bench/idle/heap-diff.py), malloc_info (in OUT.log, the shell's stderr) and the heap's pages
# (OUT.heap; heaptrack's own records live in the heap too).
set -euo pipefail
command -v heaptrack >/dev/null || { echo "panel-heap: needs heaptrack (apt-get install heaptrack)" >&2; exit 1; }
cd "$(dirname "$0")/../.."
build="$(realpath "$1")" point="$2" out="$(realpath -m "$3")"
settle="${SETTLE:-20}" long="${LONG:-75}"
case "$point" in started|closed) ;; *) echo "panel-heap: POINT is started or closed" >&2; exit 1;; esac
work="$(mktemp -d)"
trap 'kill $(jobs -p) 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work" 2>/dev/null || true' EXIT
c++ -O1 Shell/App/Tests/TrayHostProbe.cpp $(pkg-config --cflags --libs x11) -o "$work/tray-host"
HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" \
XDG_RUNTIME_DIR="$work/run" LD_LIBRARY_PATH="$build/lib" \
xvfb-run -a -s "-screen 0 1366x768x24 -nolisten tcp" dbus-run-session -- bash -c '
  set -eu
  work="$1" build="$2" point="$3" out="$4" settle="$5" long="$6" modules="$7"
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  trap "kill \$(jobs -p) 2>/dev/null || true" EXIT
  openbox >/dev/null 2>&1 &
  "$work/tray-host" 1100 0 grey 2>/dev/null &
  heaptrack -o "$out" "$build/bin/zent-shell" --modules "$modules" --hidden >"$out.log" 2>&1 &
  traced=$!
  sleep "$settle"
  # heaptrack runs the shell as its child.
  shell=$(pgrep -P "$traced" -f "bin/zent-shell" | head -n 1)
  if [ "$point" = closed ]; then
    "$build/bin/zent-shell" --modules "$modules" >/dev/null 2>&1
    panel=""
    for _ in $(seq 300); do
      panel="$(xdotool search --onlyvisible --name "^Zent$" 2>/dev/null | head -n 1)" && [ -n "$panel" ] && break
      sleep 0.1
    done
    sleep 3
    xdotool windowactivate --sync "$panel" key --clearmodifiers alt+F4
    sleep "$long"
  fi
  awk "/\\[heap\\]/{h=1;next} /^[0-9a-f]+-/{h=0} h&&/^(Rss|Private_Dirty):/" /proc/$shell/smaps >"$out.heap"
  gdb -p "$shell" -batch -ex "call (int)malloc_info(0, stderr)" >/dev/null 2>&1 || true
  kill -9 "$shell"
  sleep 5
' _ "$work" "$build" "$point" "$out" "$settle" "$long" "$PWD/Modules"
zst="$(ls "$out".zst "$out".gz 2>/dev/null | head -n 1 || true)"
heaptrack_print -f "$zst" --print-leaks 1 --print-peaks 0 --print-allocators 0 --print-temporary 0 \
  --print-histogram 0 --flamegraph-cost-type leaked -F "$out.stacks" >"$out.txt" 2>/dev/null || true
echo "panel-heap: $point: $(grep -m1 'memory leaked' "$out.txt" || true); heap pages: $(tr '\n' ' ' <"$out.heap")"
