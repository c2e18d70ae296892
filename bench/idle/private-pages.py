# Where the private memory (USS) of a set of processes goes: per process, per kind of mapping
# (heap, thread stacks, code, constant data, relocated data, fonts, ...) and per mapping; written
# as JSON.
#   private-pages.py OUT.json PID... [-- PID...]
# A page counts as private to a process when no other process of the first list, nor any after
# "--" (the X server, which shares pictures with the shell), maps the same physical page: the
# USS the set would have alone on the machine, whatever else runs beside it. That needs the
# physical page numbers in /proc/PID/pagemap, which only root reads; otherwise each page counts
# as /proc/PID/smaps says (Private_Clean and Private_Dirty), and a Qt program running beside the
# bench moves the libraries' code out of the figure.
import collections, json, os, re, struct, sys

args = sys.argv[2:]
out = sys.argv[1]
split = args.index('--') if '--' in args else len(args)
pids, others = [int(p) for p in args[:split]], [int(p) for p in args[split + 1:]]
PAGE = os.sysconf('SC_PAGE_SIZE')
header = re.compile(r'^([0-9a-f]+)-([0-9a-f]+) (\S+) \S+ \S+ \S+\s*(.*)$')


def thread_stack_pointers(pid):
    stacks = set()
    for tid in os.listdir(f'/proc/{pid}/task'):
        try:  # the stack pointer of each thread lies in that thread's stack mapping
            stacks.add(int(open(f'/proc/{pid}/task/{tid}/stat').read().rsplit(')', 1)[1].split()[26]))
        except (OSError, IndexError):
            pass
    return stacks


def kind(start, end, perms, path, stacks, written):
    if path == '[heap]': return 'heap'
    if path.startswith('[stack'): return 'thread stacks'
    if path.startswith('['): return 'kernel ([vdso] ...)'
    if not path:
        if any(start <= sp < end for sp in stacks): return 'thread stacks'
        if end - start in (8 << 20, (8 << 20) + PAGE): return 'thread stacks'
        return 'anonymous (malloc mmap, Qt)'
    if path.startswith(('/memfd:', '/dev/shm', '/SYSV')): return 'shared memory images'
    if re.search(r'\.(ttf|otf|ttc|pfb|pcf(\.gz)?|woff2?)$', path, re.I): return 'font files'
    # A written page of a file mapping is the process's own copy: the dynamic linker's
    # relocations (.data.rel.ro, .got), initialised data written since.
    if written: return 'relocated/written data'
    if 'x' in perms: return 'code'
    return 'constant data (rodata, ICU, caches)'


def mappings(pid):
    for line in open(f'/proc/{pid}/maps'):
        m = header.match(line)
        if m:
            yield int(m.group(1), 16), int(m.group(2), 16), m.group(3), m.group(4).strip()


def pages_of(pid):
    """(frame, kind, mapping name) of each present page; frame None when unreadable."""
    stacks = thread_stack_pointers(pid)
    with open(f'/proc/{pid}/pagemap', 'rb') as pagemap:
        for start, end, perms, path in mappings(pid):
            if path == '[vsyscall]': continue
            pagemap.seek(start // PAGE * 8)
            data = pagemap.read((end - start) // PAGE * 8)
            for i in range(len(data) // 8):
                (entry,) = struct.unpack_from('<Q', data, i * 8)
                if not entry >> 63 & 1: continue  # not present
                frame = entry & ((1 << 55) - 1) or None
                written = bool(path) and not path.startswith('[') and not entry >> 61 & 1
                yield frame, kind(start, end, perms, path, stacks, written), f'{os.path.basename(path) or "[anon]"} {perms}'


def smaps_private(pid):
    """The fallback: each mapping's Private_Clean/Private_Dirty as smaps says."""
    stacks = thread_stack_pointers(pid)
    current = None
    for line in open(f'/proc/{pid}/smaps'):
        m = header.match(line)
        if m:
            current = (int(m.group(1), 16), int(m.group(2), 16), m.group(3), m.group(4).strip())
        elif line.startswith(('Private_Clean:', 'Private_Dirty:')) and current:
            start, end, perms, path = current
            written = line.startswith('Private_Dirty:') and bool(path) and not path.startswith('[')
            yield int(line.split()[1]) * 1024, kind(start, end, perms, path, stacks, written), \
                f'{os.path.basename(path) or "[anon]"} {perms}'


collected = {pid: list(pages_of(pid)) for pid in pids + others}
exact = any(frame for pages in collected.values() for frame, _, _ in pages)
result = {'exact': exact, 'processes': []}
if exact:
    mapped_by = collections.Counter(frame for pages in collected.values() for frame in {f for f, _, _ in pages})
for pid in pids:
    kinds, names = collections.Counter(), collections.Counter()
    if exact:
        for frame, k, name in collected[pid]:
            if frame and mapped_by[frame] == 1:
                kinds[k] += PAGE
                names[name] += PAGE
    else:
        for size, k, name in smaps_private(pid):
            kinds[k] += size
            names[name] += size
    result['processes'].append({'name': open(f'/proc/{pid}/comm').read().strip(), 'kinds': kinds,
                                'mappings': names.most_common(12), 'threads': len(os.listdir(f'/proc/{pid}/task'))})
json.dump(result, open(out, 'w'))
