#!/usr/bin/env bash
# What the whole toolbox costs while nobody uses it: the shell and every backend, panel hidden,
# on a private X server and session bus. Prints, per process and in total: CPU over the window,
# wake-ups per second (context switches), threads (named and unnamed) and private/proportional
# memory (USS/PSS).
#   bench/idle/run.sh [seconds] [build dir]   (default 120 s, the first 20 s of settling not
#   counted; build/release, built first unless another build is named: run it with the build of
#   an older checkout beside it to compare the two in one go)
set -euo pipefail
cd "$(dirname "$0")/../.."
window="${1:-120}"
build="${2:-}"
if [ -z "$build" ]; then
  build=build/release
  scripts/bootstrap
  cmake --preset release >/dev/null
  cmake --build --preset release >/dev/null
fi
[ -x "$build/bin/zent-shell" ] || { echo "idle: no $build/bin/zent-shell" >&2; exit 1; }

source bench/idle/toolbox.sh
start_toolbox "$build" idle
sleep 20

python3 - "$shell" "$window" <<'PY'
import os, sys, time
sys.path.insert(0, 'bench/idle')
from procstat import cpu_ns, memory, thread_switches
shell, window = int(sys.argv[1]), float(sys.argv[2])

def processes():
    kids = [int(p) for p in open(f'/proc/{shell}/task/{shell}/children').read().split()]
    return [shell] + kids

def name(pid):
    return open(f'/proc/{pid}/comm').read().strip()

def grown(after, before):
    return sum(n - before.get(tid, ('', 0))[1] for tid, (_, n) in after.items())

def threads(pid):
    names = [open(f'/proc/{pid}/task/{t}/comm').read().strip() for t in os.listdir(f'/proc/{pid}/task')]
    unnamed = sum(1 for n in names if n == name(pid))
    return len(names), unnamed

pids = processes()
before = {p: (cpu_ns(p), thread_switches(p)) for p in pids}
start = time.monotonic()
time.sleep(window)
elapsed = time.monotonic() - start
rows = []
for p in pids:
    cpu = (cpu_ns(p) - before[p][0]) / 1e9 / elapsed * 100
    wakes = grown(thread_switches(p), before[p][1]) / elapsed
    total, unnamed = threads(p)
    uss, pss = memory(p)
    rows.append((name(p), cpu, wakes, total, unnamed, uss, pss))
print(f'idle over {elapsed:.0f} s, panel hidden')
print(f'{"process":<20}{"CPU %":>8}{"wakes/s":>10}{"threads":>9}{"unnamed":>9}{"USS MiB":>9}{"PSS MiB":>9}')
for r in rows:
    print(f'{r[0]:<20}{r[1]:>8.4f}{r[2]:>10.1f}{r[3]:>9}{r[4]:>9}{r[5]:>9.1f}{r[6]:>9.1f}')
tot = [sum(r[i] for r in rows) for i in range(1, 7)]
print(f'{"total":<20}{tot[0]:>8.4f}{tot[1]:>10.1f}{tot[2]:>9}{tot[3]:>9}{tot[4]:>9.1f}{tot[5]:>9.1f}')
# Which threads each backend keeps at idle (the process's own name marks an unnamed one).
for p in pids[1:]:
    names = sorted(open(f'/proc/{p}/task/{t}/comm').read().strip() for t in os.listdir(f'/proc/{p}/task'))
    print(f'{name(p):<20}{", ".join(names)}')
PY
