"""What the idle benches read of a process in /proc: its CPU time, each thread's context
switches and its private and proportional memory."""
import os


def cpu_ns(pid):
    """CPU time in nanoseconds, summed per thread: the clock ticks of /proc/<pid>/stat (10 ms)
    are too coarse for an idle process, whose whole share over a window is a few of them. A
    thread that ends within the window takes its last share with it."""
    total = 0
    for tid in os.listdir(f'/proc/{pid}/task'):
        try:
            total += int(open(f'/proc/{pid}/task/{tid}/schedstat').read().split()[0])
        except OSError:
            pass
    return total


def thread_switches(pid):
    """{thread id: (name, context switches)}. A thread that ends takes its count with it, so a
    window counts each thread's own growth (a thread started meanwhile from zero)."""
    out = {}
    for tid in os.listdir(f'/proc/{pid}/task'):
        try:
            name = open(f'/proc/{pid}/task/{tid}/comm').read().strip()
            n = sum(int(line.split()[1]) for line in open(f'/proc/{pid}/task/{tid}/status')
                    if line.startswith(('voluntary_ctxt_switches', 'nonvoluntary_ctxt_switches')))
            out[tid] = (name, n)
        except OSError:
            pass  # a thread that ended meanwhile
    return out


def memory(pid):
    """(USS, PSS) in MiB."""
    uss = pss = 0
    for line in open(f'/proc/{pid}/smaps_rollup'):
        key, *rest = line.split()
        if key in ('Private_Clean:', 'Private_Dirty:'): uss += int(rest[0])
        if key == 'Pss:': pss += int(rest[0])
    return uss / 1024, pss / 1024
