#!/usr/bin/env bash
# Where the shell's own wake-ups come from at idle: every thread of zent-shell (panel hidden, on a
# private X server and session bus) with its name and its context switches per second, grouped
# by name, and the total. Complements run.sh, which counts whole processes.
#   bench/idle/shell-threads.sh [seconds] [build dir]   (default 30 s after 10 s of settling; build/release)
set -euo pipefail
cd "$(dirname "$0")/../.."
window="${1:-30}"
build="${2:-build/release}"
[ -x "$build/bin/zent-shell" ] || { echo "shell-threads: no $build/bin/zent-shell (build it first)" >&2; exit 1; }

source bench/idle/toolbox.sh
start_toolbox "$build" shell-threads
sleep 10

python3 - "$shell" "$window" <<'PY'
import collections, os, sys, time
shell, window = int(sys.argv[1]), float(sys.argv[2])

def sample():
    out = {}
    for tid in os.listdir(f'/proc/{shell}/task'):
        try:
            name = open(f'/proc/{shell}/task/{tid}/comm').read().strip()
            n = 0
            for line in open(f'/proc/{shell}/task/{tid}/status'):
                if line.startswith(('voluntary_ctxt_switches', 'nonvoluntary_ctxt_switches')):
                    n += int(line.split()[1])
            out[tid] = (name, n)
        except OSError:
            pass
    return out

before = sample()
start = time.monotonic()
time.sleep(window)
elapsed = time.monotonic() - start
after = sample()
groups = collections.defaultdict(lambda: [0, 0.0])
for tid, (name, n) in after.items():
    groups[name][0] += 1
    groups[name][1] += (n - before.get(tid, (name, 0))[1]) / elapsed
print(f'zent-shell over {elapsed:.0f} s, panel hidden: {len(after)} threads, '
      f'{sum(g[1] for g in groups.values()):.1f} wakes/s')
print(f'{"thread name":<20}{"count":>7}{"wakes/s":>10}')
for name, (count, wakes) in sorted(groups.items(), key=lambda kv: -kv[1][1]):
    print(f'{name:<20}{count:>7}{wakes:>10.1f}')
PY
