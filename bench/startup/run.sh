#!/usr/bin/env bash
# How long a fresh start takes: from the shell's exec to each module's hello answered (all ten
# up) and to the panel shown, on a private X server and a fresh session bus, every run with
# empty settings and data. Several builds are timed in turns within one run, so that the
# machine's load weighs on each alike:
#   bench/startup/run.sh [runs] [build dir]...     (default 10 runs of build/release)
# e.g. bench/startup/run.sh 10 /tmp/old-build build/release  (a build dir holds bin/ and lib/)
# The hellos are seen as the shell's writes of their answers (strace, write and writev only:
# the same small cost in every build); the panel as its window turning viewable (xdotool).
set -euo pipefail
cd "$(dirname "$0")/../.."
runs="${1:-10}"
shift || true
builds=("$@")
[ ${#builds[@]} -gt 0 ] || builds=(build/release)
for build in "${builds[@]}"; do
  [ -x "$build/bin/zent-shell" ] || { echo "startup: no $build/bin/zent-shell (build it first)" >&2; exit 1; }
done
for tool in strace xdotool Xvfb dbus-daemon; do
  command -v "$tool" >/dev/null || { echo "startup: $tool is needed" >&2; exit 1; }
done

work="$(mktemp -d)"
xvfb=""
trap 'kill $xvfb $(jobs -p) 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work" 2>/dev/null || true' EXIT
display=":$((90 + RANDOM % 400))"
Xvfb "$display" -screen 0 1366x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do xdotool -display "$display" getmouselocation >/dev/null 2>&1 && break; sleep 0.05; done
export DISPLAY="$display"

# One start: prints "<ms to all hellos answered> <ms to panel shown> <modules up>".
one() {
  local build="$1" run="$work/run-$RANDOM$RANDOM"
  mkdir -p "$run/home" "$run/xdg" && chmod 700 "$run/xdg"
  (
    export HOME="$run/home" XDG_CONFIG_HOME="$run/home/.config" XDG_DATA_HOME="$run/home/.local/share" \
           XDG_CACHE_HOME="$run/home/.cache" XDG_RUNTIME_DIR="$run/xdg"
    dbus-run-session -- strace -f --seccomp-bpf -ttt -e trace=execve,write,writev -e signal=none -qq -s 64 \
      -o "$run/trace" "$build/bin/zent-shell" --modules "$PWD/Modules" >"$run/shell.log" 2>&1 &
    echo $! >"$run/pid"
  )
  local shown=""
  for _ in $(seq 2000); do
    if xdotool search --onlyvisible --name '^Zent$' >/dev/null 2>&1; then shown="$(date +%s.%N)"; break; fi
  done
  # The hellos: every module's answer within a few seconds, whatever the machine.
  for _ in $(seq 100); do
    n="$(grep -c 'id\\":0,\\"result\\"' "$run/trace" 2>/dev/null || true)"
    [ "${n:-0}" -ge 10 ] && break
    sleep 0.1
  done
  kill -TERM $(pgrep -f "^$build/bin/zent-shell --modules $PWD/Modules") 2>/dev/null || true
  wait 2>/dev/null || true
  python3 - "$run/trace" "$shown" <<'PY'
import re, sys
lines = open(sys.argv[1]).read().splitlines()
start = next(float(l.split()[1]) for l in lines if 'execve(' in l and 'zent-shell' in l)
hellos = [float(l.split()[1]) for l in lines
          if re.search(r'writev?\(\d+, (\[\{iov_base=)?"\{\\"jsonrpc\\":\\"2.0\\",\\"id\\":0,\\"result\\"', l)]
shown = float(sys.argv[2]) if sys.argv[2] else float('nan')
last = max(hellos) if hellos else float('nan')
print(f'{(last - start) * 1000:.0f} {(shown - start) * 1000:.0f} {len(hellos)}')
PY
  # A document portal the session started may have mounted itself in the runtime folder.
  fusermount3 -u "$run/xdg/doc" 2>/dev/null || fusermount -u "$run/xdg/doc" 2>/dev/null || true
  rm -rf "$run" 2>/dev/null || true
}

declare -A results
for i in $(seq "$runs"); do
  for build in "${builds[@]}"; do
    results[$build]+="$(one "$build")"$'\n'
  done
done

printf '%-40s %8s %8s %8s %8s %6s\n' build "hellos" "(worst)" "panel" "(worst)" runs
for build in "${builds[@]}"; do
  printf '%s' "${results[$build]}" | python3 -c '
import statistics, sys
rows = [l.split() for l in sys.stdin if l.strip()]
ok = [r for r in rows if r[2] == "10"]
h = [float(r[0]) for r in ok]; p = [float(r[1]) for r in ok if r[1] != "nan"]
nan = float("nan")
med = lambda v: statistics.median(v) if v else nan
worst = lambda v: max(v) if v else nan
print(f"{sys.argv[1]:<40} {med(h):>6.0f}ms {worst(h):>6.0f}ms {med(p):>6.0f}ms {worst(p):>6.0f}ms {len(ok):>3}/{len(rows)}")
' "$build"
done
echo "(median and worst, in ms from the shell's exec; a run counts when all ten modules said hello)"
