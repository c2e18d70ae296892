#!/usr/bin/env python3
"""The upper bound for the client: a backend that does no work beyond copying each request's id
into a canned answer of the echo's size (no JSON decoding or encoding), all the answers to one
read in one write. What the client reaches against it is what it can reach against any backend."""
import os

KEY = b'"id": '
pending = b""
while True:
    chunk = os.read(0, 65536)
    if not chunk:
        break
    *lines, pending = (pending + chunk).split(b"\n")
    answers = []
    for line in lines:
        start = line.find(KEY) + len(KEY)
        number = line[start:line.find(b",", start)]
        answers.append(b'{"jsonrpc":"2.0","id":' + number + b',"result":{"n":' + number + b',"text":"ping"}}\n')
    if answers:
        os.write(1, b"".join(answers))
