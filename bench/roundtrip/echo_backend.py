#!/usr/bin/env python3
"""The trivial peer: a Python backend that answers every request line with its params, one
write per answer, and does nothing else (no handshake, no threads)."""
import json
import sys

out = sys.stdout.buffer
for line in sys.stdin.buffer:
    message = json.loads(line)
    if "method" in message and "id" in message:
        out.write((json.dumps({"jsonrpc": "2.0", "id": message["id"], "result": message.get("params")}) + "\n").encode())
        out.flush()
