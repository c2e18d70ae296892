#!/usr/bin/env bash
# The usage backend at rest with logs to follow: CPU, wake-ups per second (context switches, per
# thread) and threads, this build's beside an older build's backend, side by side in one window.
# Each backend gets its own copy of a small home with recent Claude Code and Codex CLI logs, so
# its figures slide with the clock; a plain host answers the handshake and every call.
#   bench/vibeusage/idle.sh [seconds] [older zent-mod-vibeusage]   (default 120 s after 15 s of settling)
set -euo pipefail
cd "$(dirname "$0")/../.."
window="${1:-120}"
baseline="${2:-}"
cmake --preset release >/dev/null
cmake --build build/release -j4 --target zent-mod-vibeusage >/dev/null
backends="new=$PWD/build/release/bin/zent-mod-vibeusage"
[ -z "$baseline" ] || backends="$backends old=$(realpath "$baseline")"

python3 - "$window" $backends <<'PY'
import json, os, subprocess, sys, tempfile, threading, time
window = float(sys.argv[1])
backends = dict(arg.split('=', 1) for arg in sys.argv[2:])
top = tempfile.mkdtemp(prefix='vibeusage-idle-')

def iso(ms):
    return time.strftime('%Y-%m-%dT%H:%M:%S', time.gmtime(ms / 1000)) + '.%03dZ' % (ms % 1000)

def write_home(home):
    now = int(time.time() * 1000)
    for f in range(20):
        folder = os.path.join(home, '.claude/projects/-home-me-p%d' % (f % 4))
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, 's%d.jsonl' % f), 'w') as out:
            for i in range(200):
                ms = now - (f * 200 + i) * 60_000
                out.write(json.dumps({'type': 'assistant', 'message': {'id': 'm%d-%d' % (f, i), 'content': 'x' * 500,
                          'usage': {'input_tokens': 10 + i, 'output_tokens': i}}, 'requestId': 'r%d-%d' % (f, i),
                          'timestamp': iso(ms)}, separators=(',', ':')) + '\n')
    folder = os.path.join(home, '.codex/sessions/2025/01/15')
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, 'rollout.jsonl'), 'w') as out:
        for i in range(100):
            out.write(json.dumps({'timestamp': iso(now - i * 60_000), 'type': 'event_msg', 'payload': {
                'type': 'token_count', 'info': {'total_token_usage': {'total_tokens': 1000 * (100 - i)}}}}) + '\n')

def host(proc, data):
    # Answers the handshake and every call; notifications need no answer.
    for line in proc.stdout:
        frame = json.loads(line)
        if 'id' not in frame or 'method' not in frame:
            continue
        result = {'shellVersion': '1.0.0', 'dataDir': data} if frame['method'] == 'host.hello' else None
        proc.stdin.write(json.dumps({'jsonrpc': '2.0', 'id': frame['id'], 'result': result}) + '\n')
        proc.stdin.flush()

def threads(pid):
    out = {}
    for tid in os.listdir(f'/proc/{pid}/task'):
        try:
            name = open(f'/proc/{pid}/task/{tid}/comm').read().strip()
            switches = sum(int(line.split()[1]) for line in open(f'/proc/{pid}/task/{tid}/status')
                           if line.startswith(('voluntary_ctxt_switches', 'nonvoluntary_ctxt_switches')))
            ns = int(open(f'/proc/{pid}/task/{tid}/schedstat').read().split()[0])
            out[tid] = (name, switches, ns)
        except OSError:
            pass  # ended meanwhile
    return out

procs = {}
for label, program in backends.items():
    home, data = os.path.join(top, label, 'home'), os.path.join(top, label, 'data')
    os.makedirs(data)
    write_home(home)
    proc = subprocess.Popen([program], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                            text=True, env=dict(os.environ, HOME=home, TZ='UTC'))
    threading.Thread(target=host, args=(proc, data), daemon=True).start()
    procs[label] = proc
time.sleep(15)
before = {label: threads(p.pid) for label, p in procs.items()}
start = time.monotonic()
time.sleep(window)
elapsed = time.monotonic() - start
print(f'usage backend at rest over {elapsed:.0f} s, logs of the last days present')
print(f'{"build":<6}{"CPU%":>9}{"wakes/s":>9}{"threads":>9}  wake-ups by thread')
for label, p in procs.items():
    after = threads(p.pid)
    wakes, cpu = {}, 0
    for tid, (name, switches, ns) in after.items():
        old = before[label].get(tid, (name, 0, 0))
        wakes[name] = wakes.get(name, 0) + (switches - old[1]) / elapsed
        cpu += ns - old[2]
    by = ', '.join(f'{n} {w:.3f}' for n, w in sorted(wakes.items(), key=lambda kv: -kv[1]) if w > 0) or '-'
    print(f'{label:<6}{cpu / 1e9 / elapsed * 100:>9.4f}{sum(wakes.values()):>9.3f}{len(after):>9}  {by}')
for p in procs.values():
    p.kill()
subprocess.run(['rm', '-rf', top])
PY
