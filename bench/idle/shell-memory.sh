#!/usr/bin/env bash
# Where the shell's private memory (USS) goes while idle: zent-shell with every module, its icon
# docked in a tray (so the panel stays hidden), on a private X server and session bus. Measured
# twice: after start-up settled, and after the panel was opened and closed once. Several build
# folders run one after another in the same call, so an old build and a new one are compared side
# by side: per kind of mapping (heap, thread stacks, libraries' code and data, fonts, ...) and the
# largest mappings of each. A file's pages count as private only while no other process maps
# them: a Qt program running beside the bench moves the libraries' code out of the figure, so
# "written" (Private_Dirty: heap, stacks, relocated data) is the part that holds on any machine.
#   bench/idle/shell-memory.sh [build dir]...   (default build/release; each holds bin/ and lib/)
# SETTLE (seconds, default 15) is the wait before each measurement.
set -euo pipefail
cd "$(dirname "$0")/../.."
[ $# -gt 0 ] || set -- build/release
settle="${SETTLE:-15}"
for build in "$@"; do
  [ -x "$build/bin/zent-shell" ] || { echo "shell-memory: no $build/bin/zent-shell (build it first)" >&2; exit 1; }
done

# A file just built counts as written (Private_Dirty) until its pages reach the disk.
sync
work="$(mktemp -d)"
# A document portal the session started may have mounted itself in a runtime folder.
trap 'kill $(jobs -p) 2>/dev/null || true; wait 2>/dev/null || true
      for doc in "$work"/*/run/doc; do fusermount3 -u "$doc" 2>/dev/null || fusermount -u "$doc" 2>/dev/null || true; done
      rm -rf "$work" 2>/dev/null || true' EXIT
# The shell shows its panel when no tray takes its icon: the tests' tray host takes it.
c++ -O1 Shell/App/Tests/TrayHostProbe.cpp $(pkg-config --cflags --libs x11) -o "$work/tray-host"

cat >"$work/uss.py" <<'PY'
# Sums one process's private memory per kind of mapping; writes it as JSON.
import collections, json, os, re, sys
pid, out = int(sys.argv[1]), sys.argv[2]
stacks = set()
for tid in os.listdir(f'/proc/{pid}/task'):
    try:  # the stack pointer of each thread lies in that thread's stack mapping
        stacks.add(int(open(f'/proc/{pid}/task/{tid}/stat').read().rsplit(')', 1)[1].split()[26]))
    except (OSError, IndexError):
        pass
kinds, paths, state = collections.Counter(), collections.Counter(), collections.Counter()
header = re.compile(r'^([0-9a-f]+)-([0-9a-f]+) (\S+) \S+ \S+ \S+\s*(.*)$')
current = None
def kind(start, end, perms, path):
    if path == '[heap]': return 'heap'
    if path.startswith('[stack'): return 'thread stacks'
    if path.startswith('['): return 'kernel ([vdso] ...)'
    if not path:
        if any(start <= sp < end for sp in stacks): return 'thread stacks'
        if end - start == 8 << 20 or end - start == (8 << 20) + 4096: return 'thread stacks'
        return 'anonymous (malloc mmap, Qt, GL)'
    if path.startswith(('/memfd:', '/dev/shm', '/SYSV')): return 'shared memory images'
    if 'fontconfig' in path or path.endswith('.cache-9') or path.endswith('.cache-8'): return 'fontconfig caches'
    if re.search(r'\.(ttf|otf|ttc|pfb|pcf(\.gz)?|woff2?)$', path, re.I): return 'font files'
    if '.so' in path or path.endswith('zent-shell'):
        return 'library code (clean)' if 'x' in perms or perms.startswith('r--') else 'library data+relro'
    return 'other files'
for line in open(f'/proc/{pid}/smaps'):
    m = header.match(line)
    if m:
        start, end = int(m.group(1), 16), int(m.group(2), 16)
        current = (kind(start, end, m.group(3), m.group(4).strip()), m.group(4).strip() or '[anon]', m.group(3))
        continue
    if line.startswith(('Private_Clean:', 'Private_Dirty:')) and current:
        kb = int(line.split()[1])
        k, path, perms = current
        if k == 'library code (clean)' and line.startswith('Private_Dirty:'): k = 'library data+relro'
        kinds[k] += kb
        state[line.split(':')[0]] += kb
        paths[f'{os.path.basename(path)} {perms}'] += kb
json.dump({'kinds': kinds, 'paths': paths.most_common(14), 'written': state['Private_Dirty'],
           'threads': len(os.listdir(f'/proc/{pid}/task'))}, open(out, 'w'))
PY

run_one() {  # build label: measures one build, under its own X server and bus
  local build="$1" label="$2"
  HOME="$work/$label/home" XDG_CONFIG_HOME="$work/$label/config" XDG_DATA_HOME="$work/$label/data" \
  XDG_CACHE_HOME="$work/$label/cache" XDG_RUNTIME_DIR="$work/$label/run" LD_LIBRARY_PATH="$build/lib" \
  xvfb-run -a -s "-screen 0 1366x768x24 -nolisten tcp" dbus-run-session -- bash -c '
    set -eu
    work="$1" build="$2" label="$3" modules="$4" settle="$5"
    mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
    openbox >/dev/null 2>&1 &
    "$work/tray-host" 1100 0 grey 2>/dev/null &
    "$build/bin/zent-shell" --modules "$modules" --hidden >"$work/$label.log" 2>&1 &
    shell=$!
    for _ in $(seq 150); do [ "$(pgrep -P "$shell" | wc -l)" -ge 10 ] && break; sleep 0.2; done
    [ "$(pgrep -P "$shell" | wc -l)" -ge 10 ] || { echo "shell-memory: $label: the backends did not start" >&2; exit 1; }
    sleep "$settle"
    python3 "$work/uss.py" "$shell" "$work/$label.started.json"
    # A second start hands "raise" to the running shell, as the desktop does.
    "$build/bin/zent-shell" --modules "$modules" >/dev/null 2>&1
    panel=""
    for _ in $(seq 150); do
      panel="$(xdotool search --onlyvisible --name "^Zent$" 2>/dev/null | head -n 1)"
      [ -n "$panel" ] && break; sleep 0.2
    done
    [ -n "$panel" ] || { echo "shell-memory: $label: the panel did not open" >&2; exit 1; }
    sleep 2
    xdotool windowactivate --sync "$panel" key --clearmodifiers alt+F4
    for _ in $(seq 150); do
      xdotool search --onlyvisible --name "^Zent$" >/dev/null 2>&1 || break; sleep 0.2
    done
    sleep "$settle"
    python3 "$work/uss.py" "$shell" "$work/$label.reopened.json"
    kill "$shell"; wait "$shell" 2>/dev/null || true
  ' _ "$work" "$(realpath "$build")" "$label" "$PWD/Modules" "$settle"
}

labels=()
i=0
for build in "$@"; do
  i=$((i + 1)); label="b$i"; labels+=("$label")
  run_one "$build" "$label"
done

python3 - "$work" "$@" <<'PY'
import json, sys
work, builds = sys.argv[1], sys.argv[2:]
labels = [f'b{i + 1}' for i in range(len(builds))]
for stage, title in (('started', 'after start-up, panel never shown'),
                     ('reopened', 'after the panel was opened and closed once')):
    data = [json.load(open(f'{work}/{l}.{stage}.json')) for l in labels]
    print(f'zent-shell USS {title} (MiB)')
    print(f'{"kind":<34}' + ''.join(f'{b[-22:]:>24}' for b in builds))
    kinds = sorted({k for d in data for k in d['kinds']}, key=lambda k: -data[0]['kinds'].get(k, 0))
    for k in kinds:
        print(f'{k:<34}' + ''.join(f'{d["kinds"].get(k, 0) / 1024:>24.2f}' for d in data))
    print(f'{"total":<34}' + ''.join(f'{sum(d["kinds"].values()) / 1024:>24.2f}' for d in data))
    print(f'{"  of which written":<34}' + ''.join(f'{d["written"] / 1024:>24.2f}' for d in data))
    print(f'{"threads":<34}' + ''.join(f'{d["threads"]:>24}' for d in data))
    for b, d in zip(builds, data):
        print(f'  largest mappings, {b}: ' + ', '.join(f'{p} {kb / 1024:.1f}' for p, kb in d['paths'][:10]))
    print()
PY
