#!/usr/bin/env bash
# What each backend costs at idle, this build's backends beside a baseline's, measured in the
# same window on the same machine: two shells from this build, each on a private X server and
# session bus with its panel closed as a user would close it, one running this build's
# backends and one those of the baseline folder (for instance a copy of an earlier build's bin/).
# Prints per backend: CPU, wake-ups per second (context switches), threads and USS/PSS, and
# which threads woke.
#   bench/idle/backends.sh [seconds] [baseline bin folder]   (default 120 s after 20 s of settling)
set -euo pipefail
cd "$(dirname "$0")/../.."
window="${1:-120}"
baseline="${2:-}"
build="$PWD/build/release"
cmake --preset release >/dev/null
cmake --build "$build" -j4 >/dev/null
[ -z "$baseline" ] || [ -x "$baseline/zent-mod-pomodoro" ] || { echo "backends: no backends in $baseline" >&2; exit 1; }

top="$(mktemp -d)"
trap 'for pid in $(cat "$top"/*/shell.pid 2>/dev/null); do kill "$pid" 2>/dev/null || true; done
      kill $(jobs -p) 2>/dev/null || true; wait 2>/dev/null || true
      for run in "$top"/*/run; do fusermount3 -u "$run/doc" 2>/dev/null || fusermount -u "$run/doc" 2>/dev/null || true; done
      rm -rf "$top" 2>/dev/null || true' EXIT

# One shell with its backends from $2; its pid goes to $1/shell.pid.
start() {
  local work="$1" bin="$2"
  mkdir -p "$work/home" "$work/run" && chmod 700 "$work/run"
  HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" \
  XDG_RUNTIME_DIR="$work/run" \
  xvfb-run -a -s "-screen 0 1366x768x24 -nolisten tcp" bash -c '
    openbox >/dev/null 2>&1 &
    dbus-run-session -- "$0" --modules "$1" --bin-dir "$2" --hidden &
    # Without a tray host the shell opens its panel after 2 s: closed as a user would.
    for _ in $(seq 150); do
      panel="$(xdotool search --onlyvisible --name "^Zent$" 2>/dev/null | head -n 1)"
      [ -n "$panel" ] && { xdotool windowactivate --sync "$panel" key --clearmodifiers alt+F4; break; }
      sleep 0.2
    done
    wait' "$build/bin/zent-shell" "$PWD/Modules" "$bin" >"$work/shell.log" 2>&1 &
  local shell=""
  for _ in $(seq 150); do
    shell="$(pgrep -n -f "zent-shell --modules $PWD/Modules --bin-dir $bin --hidden" || true)"
    [ -n "$shell" ] && [ "$(pgrep -P "$shell" | wc -l)" -ge 10 ] && break
    sleep 0.2
  done
  [ -n "$shell" ] || { echo "backends: the shell did not start" >&2; cat "$work/shell.log" >&2; exit 1; }
  echo "$shell" >"$work/shell.pid"
}

start "$top/new" "$build/bin"
shells="new=$(cat "$top/new/shell.pid")"
if [ -n "$baseline" ]; then
  start "$top/old" "$(cd "$baseline" && pwd)"
  shells="$shells old=$(cat "$top/old/shell.pid")"
fi
sleep 20

python3 - "$window" $shells <<'PY'
import collections, os, sys, time
sys.path.insert(0, 'bench/idle')
from procstat import cpu_ns, memory, thread_switches
window = float(sys.argv[1])
shells = dict(arg.split('=') for arg in sys.argv[2:])

def backends(shell):
    kids = [int(p) for p in open(f'/proc/{shell}/task/{shell}/children').read().split()]
    return {open(f'/proc/{p}/cmdline').read().split('\0')[0].rsplit('/', 1)[-1].removeprefix('zent-mod-'): p for p in kids}

procs = {label: backends(int(pid)) for label, pid in shells.items()}
before = {label: {m: (cpu_ns(p), thread_switches(p)) for m, p in mods.items()} for label, mods in procs.items()}
start = time.monotonic()
time.sleep(window)
elapsed = time.monotonic() - start

rows = collections.defaultdict(dict)
woke = collections.defaultdict(dict)
for label, mods in procs.items():
    for m, p in mods.items():
        ns0, threads0 = before[label][m]
        threads1 = thread_switches(p)
        wakes = collections.Counter()
        for tid, (name, n) in threads1.items():
            wakes[name] += (n - threads0.get(tid, (name, 0))[1]) / elapsed
        cpu = (cpu_ns(p) - ns0) / 1e9 / elapsed * 100
        uss, pss = memory(p)
        rows[m][label] = (cpu, sum(wakes.values()), len(threads1), uss, pss)
        woke[m][label] = ', '.join(f'{n} {w:.2f}' for n, w in wakes.most_common() if w >= 0.005) or '-'

labels = list(shells)
print(f'backends idle over {elapsed:.0f} s, panel closed' + (' (new beside old)' if 'old' in labels else ''))
head = f'{"backend":<12}'
for label in labels:
    head += f'{"CPU% " + label:>11}{"wakes/s":>9}{"thr":>5}{"USS":>7}{"PSS":>7}'
print(head)
totals = {label: [0.0] * 5 for label in labels}
for m in sorted(rows):
    line = f'{m:<12}'
    for label in labels:
        r = rows[m].get(label)
        if r is None:
            line += f'{"-":>39}'
            continue
        totals[label] = [a + b for a, b in zip(totals[label], r)]
        line += f'{r[0]:>11.4f}{r[1]:>9.2f}{r[2]:>5}{r[3]:>7.1f}{r[4]:>7.1f}'
    print(line)
line = f'{"total":<12}'
for label in labels:
    t = totals[label]
    line += f'{t[0]:>11.4f}{t[1]:>9.2f}{int(t[2]):>5}{t[3]:>7.1f}{t[4]:>7.1f}'
print(line)
print('wake-ups per second by thread (the process name marks an unnamed thread):')
for m in sorted(woke):
    for label in labels:
        print(f'  {m:<11} {label}: {woke[m].get(label, "-")}')
PY
