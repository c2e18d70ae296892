#!/usr/bin/env python3
"""Drives one backend over its stdin/stdout as a plain Python program would, with a fixed
number of test.echo requests in flight. Two shapes of client:
  threads  a thread sends each request in its own write while fewer than K are unanswered;
           the main thread reads the answers line by line
  loop     one thread: sends as many requests as answers came back, all in one write, then
           reads whatever the pipe holds
  stream   the loop's shape at the least cost a Python client can have: requests encoded before
           the clock starts, answers counted by their line ends as they come and decoded and
           checked (every id once) only after it stops; the client is then no longer the limit,
           and what shows is the backend's own cost per request
Calls the backend makes on the host (host.hello) are answered, so that a real backend gets
through its handshake. Prints one line: requests per second, the backend's CPU seconds (user,
system), its reads, writes and context switches per request, and the client's own CPU time per
request and share of the run: near 100 % the client itself is the limit (its two threads share
one interpreter lock), and a faster backend cannot show. Then how many answers each of the
client's reads brought back, and its writes and thread switches per request: the threads shape
costs more per request the fewer answers each read finds waiting, so a backend that answers
sooner can make it slower.

usage: client.py [--style threads|loop|stream] [--requests N] [--in-flight K] -- backend command...
"""
import argparse
import json
import os
import resource
import subprocess
import sys
import tempfile
import threading
import time


def answer_call(message, data_dir):
    if message.get("method") == "host.hello":
        result = {"shellVersion": "0.0.0", "dataDir": data_dir}
    else:
        result = None
    return (json.dumps({"jsonrpc": "2.0", "id": message["id"], "result": result}) + "\n").encode()


def request(number):
    return (json.dumps({"jsonrpc": "2.0", "id": number, "method": "test.echo",
                        "params": {"n": number, "text": "ping"}}) + "\n").encode()


class Backend:
    def __init__(self, command, data_dir):
        self.process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.data_dir = data_dir
        self.write_lock = threading.Lock()

    def write(self, data):
        with self.write_lock:
            self.process.stdin.write(data)
            self.process.stdin.flush()

    # True for an answer to one of our requests; a call from the backend is answered here.
    def take(self, line):
        message = json.loads(line)
        if "method" not in message:
            return True
        if "id" in message:
            self.write(answer_call(message, self.data_dir))
        return False

    def figures(self, requests):
        pid = self.process.pid
        with open(f"/proc/{pid}/stat") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        ticks = os.sysconf("SC_CLK_TCK")
        with open(f"/proc/{pid}/io") as io:
            calls = dict(line.split(": ") for line in io.read().splitlines())
        switches = 0
        for task in os.listdir(f"/proc/{pid}/task"):
            try:
                with open(f"/proc/{pid}/task/{task}/status") as status:
                    switches += sum(int(line.split()[1]) for line in status if "ctxt_switches" in line)
            except FileNotFoundError:
                pass  # a thread that ended meanwhile
        return (int(fields[11]) / ticks, int(fields[12]) / ticks, int(calls["syscr"]) / requests,
                int(calls["syscw"]) / requests, switches / requests)

    def end(self):
        self.process.stdin.close()
        self.process.wait(timeout=10)


def with_threads(backend, requests, in_flight):
    room = threading.Semaphore(in_flight)

    def send_all():
        for number in range(2, requests + 2):
            room.acquire()
            backend.write(request(number))

    def read_answers(count):
        for line in backend.process.stdout:
            if backend.take(line):
                room.release()
                count -= 1
                if count == 0:
                    return
        raise SystemExit("backend ended")

    # One request first: it is answered only once the backend is up (handshake included).
    room.acquire()
    backend.write(request(1))
    read_answers(1)
    start = time.perf_counter()
    sender = threading.Thread(target=send_all)
    sender.start()
    read_answers(requests)
    elapsed = time.perf_counter() - start
    sender.join()
    return elapsed


def in_a_loop(backend, requests, in_flight):
    source = backend.process.stdout.fileno()
    state = {"next": 1, "sent": 0, "pending": b""}

    def send(count):
        backend.write(b"".join(request(state["next"] + i) for i in range(count)))
        state["next"] += count
        state["sent"] += count

    def read_answers():
        chunk = os.read(source, 65536)
        if not chunk:
            raise SystemExit("backend ended")
        *lines, state["pending"] = (state["pending"] + chunk).split(b"\n")
        return sum(1 for line in lines if backend.take(line))

    send(1)
    while read_answers() == 0:
        pass
    state["sent"] = 0
    answered = 0
    start = time.perf_counter()
    send(min(in_flight, requests))
    while answered < requests:
        done = read_answers()
        answered += done
        if min(done, requests - state["sent"]) > 0:
            send(min(done, requests - state["sent"]))
    return time.perf_counter() - start


# The stream shape's own counting window: its encoding and checking stay outside it.
window = {}


def streamed(backend, requests, in_flight):
    source = backend.process.stdout.fileno()
    # The handshake and a first answer, line by line as the loop does.
    backend.write(request(1))
    pending = b""
    while True:
        chunk = os.read(source, 65536)
        if not chunk:
            raise SystemExit("backend ended")
        *lines, pending = (pending + chunk).split(b"\n")
        if any(backend.take(line) for line in lines):
            break
    encoded = [request(number) for number in range(2, requests + 2)]
    received = []
    sent = min(in_flight, requests)
    answered = 0
    window["before"] = client_counts()
    start = time.perf_counter()
    backend.write(b"".join(encoded[:sent]))
    while answered < requests:
        chunk = os.read(source, 65536)
        if not chunk:
            raise SystemExit("backend ended")
        received.append(chunk)
        done = chunk.count(b"\n")
        answered += done
        more = min(done, requests - sent)
        if more > 0:
            backend.write(b"".join(encoded[sent:sent + more]))
            sent += more
    elapsed = time.perf_counter() - start
    window["after"] = client_counts()
    # Only answers: the test backend calls the host at its handshake alone.
    ids = sorted(json.loads(line)["id"] for line in (pending + b"".join(received)).split(b"\n") if line)
    if ids != list(range(2, requests + 2)):
        raise SystemExit("answers missing, repeated or not ours")
    return elapsed


def client_counts():
    """The client's own CPU seconds, reads, writes and thread switches so far."""
    usage = resource.getrusage(resource.RUSAGE_SELF)
    with open("/proc/self/io") as io:
        calls = dict(line.split(": ") for line in io.read().splitlines())
    return (usage.ru_utime + usage.ru_stime, int(calls["syscr"]), int(calls["syscw"]),
            usage.ru_nvcsw + usage.ru_nivcsw)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--style", choices=["threads", "loop", "stream"], default="threads")
    parser.add_argument("--requests", type=int, default=50000)
    parser.add_argument("--in-flight", type=int, default=64)
    parser.add_argument("command", nargs="+")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as data_dir:
        backend = Backend(args.command, data_dir)
        before = client_counts()
        shapes = {"threads": with_threads, "loop": in_a_loop, "stream": streamed}
        elapsed = shapes[args.style](backend, args.requests, args.in_flight)
        after = window.get("after", client_counts())
        before = window.get("before", before)
        spent, client_reads, client_writes, client_switches = (
            later - earlier for later, earlier in zip(after, before))
        user, system, reads, writes, switches = backend.figures(args.requests)
        backend.end()
    print(f"{args.requests / elapsed:.0f} req/s  backend cpu {user:.2f} s user {system:.2f} s system, per request "
          f"{reads:.2f} reads {writes:.2f} writes {switches:.2f} thread switches; client cpu "
          f"{spent / args.requests * 1e6:.1f} us per request, {spent / elapsed * 100:.0f} % of the run, "
          f"{args.requests / max(client_reads, 1):.1f} answers per read, {client_writes / args.requests:.2f} writes "
          f"and {client_switches / args.requests:.2f} thread switches per request")


if __name__ == "__main__":
    sys.exit(main())
