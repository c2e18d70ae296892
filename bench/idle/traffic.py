# Network traffic as the system monitor sees it on a desktop: a pair of linked ports named as
# wired ports are (eth...) in the caller's own network namespace, and frames sent through them,
# a different amount every second, so the monitor's "↓… ↑…" text changes after every sample.
# Needs root in a namespace of its own (unshare --net): it adds ports. Runs until killed.
#   traffic.py
import random, socket, subprocess, time

for command in (['ip', 'link', 'set', 'lo', 'up'],
                ['ip', 'link', 'add', 'eth0', 'type', 'veth', 'peer', 'name', 'eth1'],
                ['ip', 'link', 'set', 'eth0', 'up'], ['ip', 'link', 'set', 'eth1', 'up']):
    subprocess.run(command, check=True)
port = socket.socket(socket.AF_PACKET, socket.SOCK_RAW)
port.bind(('eth0', 0))
# Broadcast frames of a local experimental type: the other end counts them and lets them go.
frame = b'\xff' * 6 + b'\x02\x00\x00\x00\x00\x01' + b'\x88\xb5' + bytes(1400)
pace = random.Random(1)
while True:
    second = time.monotonic() + 1
    for _ in range(pace.randint(1, 400)):
        port.send(frame)
    time.sleep(max(0, second - time.monotonic()))
