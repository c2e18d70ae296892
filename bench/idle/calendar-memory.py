#!/usr/bin/env python3
# The calendar backend's private memory alone, builds side by side: the backend runs under a
# minimal stand-in for the shell (it answers the hello and nothing else), in a temporary data
# folder, with its holiday sources pointed at a closed port. Measured after start-up has settled
# and, under faketime, a minute after it started at 23:59:45: past the check that draws the new
# day's icon. Prints per build the USS by kind of mapping (bench/idle/private-pages.py: alone on
# the machine, so shared libraries' pages count too: compare builds, not backends) and the peak
# and final extent of the heap (strace's brk calls).
#   bench/idle/calendar-memory.py BUILD...   (each holds bin/zent-mod-calendar)
# SETTLE (seconds, default 5). Without faketime or strace the stages that need them are skipped.
import json, os, re, shutil, subprocess, sys, tempfile, threading, time

here = os.path.dirname(os.path.abspath(__file__))
settle = float(os.environ.get('SETTLE', '5'))
builds = sys.argv[1:] or ['build/release']


def answer(message, data):
    method = message.get('method')
    if method == 'host.hello':
        result = {'shellVersion': '1.0.0', 'dataDir': data, 'settings': {'moduleSettings': {
            'calendar': {'holidaySource': 'http://127.0.0.1:1/a/', 'holidayMirror': 'http://127.0.0.1:1/b/'}}}}
        return {'jsonrpc': '2.0', 'id': message['id'], 'result': result}
    if method == 'host.notify':
        return {'jsonrpc': '2.0', 'id': message['id'], 'result': None}
    return {'jsonrpc': '2.0', 'id': message['id'], 'error': {'code': -32001, 'message': 'not offered'}}


def run(build, seconds, wrapper, work):
    """Starts the backend, waits, measures; returns (kinds, icons pushed, backend pid's brk log)."""
    program = os.path.join(os.path.abspath(build), 'bin', 'zent-mod-calendar')
    data = tempfile.mkdtemp(dir=work)
    env = dict(os.environ, TZ='Asia/Shanghai', HOME=data, FAKETIME_DONT_FAKE_MONOTONIC='1')
    trace = os.path.join(work, 'brk.log')
    traced = ['strace', '-f', '-e', 'trace=brk', '-o', trace] if shutil.which('strace') else []
    backend = subprocess.Popen(traced + wrapper + [program], stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env)
    pushes = []

    def serve():
        for line in backend.stdout:
            message = json.loads(line)
            if message.get('method') == 'host.tray.push': pushes.append(message)
            if 'id' in message and 'method' in message:
                backend.stdin.write((json.dumps(answer(message, data)) + '\n').encode())
                backend.stdin.flush()

    threading.Thread(target=serve, daemon=True).start()
    time.sleep(seconds)
    pid = int(subprocess.run(['pgrep', '-n', '-f', '^' + program], capture_output=True, text=True).stdout.split()[0])
    out = os.path.join(work, 'pages.json')
    subprocess.run([sys.executable, os.path.join(here, 'private-pages.py'), out, str(pid)], check=True)
    kinds = json.load(open(out))['processes'][0]['kinds']
    heap = next((line.split()[0] for line in open(f'/proc/{pid}/maps') if line.rstrip().endswith('[heap]')), None)
    backend.stdin.close()
    try:
        backend.wait(timeout=20)
    except subprocess.TimeoutExpired:
        backend.kill()
        backend.wait()
    extent = None
    if heap and traced:
        start, end = (int(x, 16) for x in heap.split('-'))
        # A call another thread interrupted ends on a line of its own: "<... brk resumed>) = 0x...".
        tops = [int(m.group(1), 16) for line in open(trace) if (m := re.search(r'brk.*\)\s+= (0x[0-9a-f]+)', line))]
        tops = [t for t in tops if start <= t <= start + (1 << 30)]
        extent = (max(tops) - start, end - start) if tops else None
    return kinds, len(pushes), extent


stages = [('after start-up', settle, [])]
if shutil.which('faketime'):
    stages.append(('a minute after 23:59:45 (the new day drawn)', 62 + settle, ['faketime', '-f', '@2026-12-18 23:59:45']))
else:
    print('calendar-memory: no faketime: the day change is not measured', file=sys.stderr)

with tempfile.TemporaryDirectory() as work:
    for title, seconds, wrapper in stages:
        results = [run(build, seconds, wrapper, work) for build in builds]
        print(f'calendar backend alone (KiB), {title}')
        print(f'{"":<38}' + ''.join(f'{b[-22:]:>24}' for b in builds))
        kinds = sorted({k for kinds, _, _ in results for k in kinds}, key=lambda k: -results[0][0].get(k, 0))
        for k in kinds:
            print(f'  {k:<36}' + ''.join(f'{r[0].get(k, 0) / 1024:>24.0f}' for r in results))
        print(f'  {"total":<36}' + ''.join(f'{sum(r[0].values()) / 1024:>24.0f}' for r in results))
        print(f'  {"heap extent, peak / now":<36}' +
              ''.join(f'{"%d / %d" % (r[2][0] // 1024, r[2][1] // 1024) if r[2] else "-":>24}' for r in results))
        print(f'  {"icons pushed":<36}' + ''.join(f'{r[1]:>24}' for r in results))
        print()
