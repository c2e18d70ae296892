#!/usr/bin/env python3
"""The screenshot backend's first recognitions after start, as the shell asks for them: the
time from a fresh process's hello to its answer of the first barcode request (which loads
whatever image and barcode libraries the backend has not loaded yet), the second one (nothing
left to load), and the first text request (which loads the text engine). One line per build
and round; several builds alternate in each round.

usage: first-recognition.py [--rounds N] BUILD_DIR...
"""
import argparse
import json
import os
import struct
import subprocess
import tempfile
import time
import zlib


def png(width, height, pixel):
    """A greyscale PNG of width x height whose grey at (x, y) is pixel(x, y)."""
    rows = b"".join(b"\0" + bytes(pixel(x, y) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


class Backend:
    def __init__(self, program, data_dir):
        self.process = subprocess.Popen([program], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL)
        self.data_dir = data_dir
        self.next_id = 1

    def send(self, message):
        self.process.stdin.write((json.dumps(message) + "\n").encode())
        self.process.stdin.flush()

    def answer_calls_until(self, wanted_id):
        """Reads until the answer to wanted_id (None: until the backend's hello), answering
        the backend's own calls on the way."""
        while True:
            line = self.process.stdout.readline()
            if not line:
                raise RuntimeError("the backend ended")
            message = json.loads(line)
            if "method" in message:
                if "id" in message:
                    hello = message["method"] == "host.hello"
                    result = {"shellVersion": "0.0.0", "dataDir": self.data_dir} if hello else None
                    self.send({"jsonrpc": "2.0", "id": message["id"], "result": result})
                    if hello and wanted_id is None:
                        return message
                continue
            if message.get("id") == wanted_id:
                return message

    def request(self, method, params):
        number = self.next_id
        self.next_id += 1
        start = time.perf_counter()
        self.send({"jsonrpc": "2.0", "id": number, "method": method, "params": params})
        answer = self.answer_calls_until(number)
        if "error" in answer:
            raise RuntimeError(f"{method}: {answer['error']}")
        return time.perf_counter() - start, answer["result"]

    def end(self):
        self.process.stdin.close()
        self.process.wait(timeout=30)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("builds", nargs="+")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as folder:
        picture = os.path.join(folder, "screen.png")
        # Dark blocks on light grey: no code to find, so the whole barcode search runs.
        with open(picture, "wb") as out:
            out.write(png(1280, 720, lambda x, y: 40 if (x // 40 + y // 24) % 7 == 0 else 230))
        with open("/proc/loadavg") as load:
            print("first-recognition: load average", " ".join(load.read().split()[:3]))
        for round_number in range(args.rounds):
            for build in args.builds:
                backend = Backend(os.path.join(build, "bin", "zent-mod-screenshot"), folder)
                backend.answer_calls_until(None)
                first, found = backend.request("vision.recognize", {"path": picture, "mode": "qr"})
                second, again = backend.request("vision.recognize", {"path": picture, "mode": "qr"})
                text, _ = backend.request("vision.recognize", {"path": picture, "mode": "ocr"})
                backend.end()
                assert found == again
                print(f"first-recognition: round {round_number + 1}, {build}: first barcode request "
                      f"{first * 1000:.1f} ms, second {second * 1000:.1f} ms, first text request {text * 1000:.0f} ms")


if __name__ == "__main__":
    main()
