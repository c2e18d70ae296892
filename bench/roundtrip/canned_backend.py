#!/usr/bin/env python3
"""The upper bound for the client: a backend that does no work at all. For every line it reads
it writes one canned answer of the echo's size (the client counts answers, it does not match
ids), all the answers to one read in one write. What the client reaches against it is what it
can reach against any backend."""
import os

ANSWER = b'{"jsonrpc":"2.0","id":10000,"result":{"n":10000,"text":"ping"}}\n'
pending = b""
while True:
    chunk = os.read(0, 65536)
    if not chunk:
        break
    pending += chunk
    count = pending.count(b"\n")
    if count:
        pending = pending[pending.rindex(b"\n") + 1:]
        os.write(1, ANSWER * count)
