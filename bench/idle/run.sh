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
shell, window = int(sys.argv[1]), float(sys.argv[2])

def processes():
    kids = [int(p) for p in open(f'/proc/{shell}/task/{shell}/children').read().split()]
    return [shell] + kids

def name(pid):
    return open(f'/proc/{pid}/comm').read().strip()

# Per thread, in nanoseconds: the clock ticks of /proc/<pid>/stat (10 ms) are too coarse for an
# idle process, whose whole share over the window is a few of them. A thread that ends within
# the window takes its last share with it.
def cpu_ns(pid):
    total = 0
    for tid in os.listdir(f'/proc/{pid}/task'):
        try:
            total += int(open(f'/proc/{pid}/task/{tid}/schedstat').read().split()[0])
        except OSError:
            pass
    return total

# Context switches per thread: a thread that ends takes its count with it, so the window counts
# each thread's own growth (a thread started meanwhile from zero).
def switches(pid):
    counts = {}
    for tid in os.listdir(f'/proc/{pid}/task'):
        try:
            for line in open(f'/proc/{pid}/task/{tid}/status'):
                if line.startswith(('voluntary_ctxt_switches', 'nonvoluntary_ctxt_switches')):
                    counts[tid] = counts.get(tid, 0) + int(line.split()[1])
        except FileNotFoundError:
            pass
    return counts

def grown(after, before):
    return sum(count - before.get(tid, 0) for tid, count in after.items())

def threads(pid):
    names = [open(f'/proc/{pid}/task/{t}/comm').read().strip() for t in os.listdir(f'/proc/{pid}/task')]
    unnamed = sum(1 for n in names if n == name(pid))
    return len(names), unnamed

def memory(pid):
    uss = pss = 0
    for line in open(f'/proc/{pid}/smaps_rollup'):
        key, *rest = line.split()
        if key in ('Private_Clean:', 'Private_Dirty:'): uss += int(rest[0])
        if key == 'Pss:': pss += int(rest[0])
    return uss / 1024, pss / 1024

pids = processes()
before = {p: (cpu_ns(p), switches(p)) for p in pids}
start = time.monotonic()
time.sleep(window)
elapsed = time.monotonic() - start
rows = []
for p in pids:
    cpu = (cpu_ns(p) - before[p][0]) / 1e9 / elapsed * 100
    wakes = grown(switches(p), before[p][1]) / elapsed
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
