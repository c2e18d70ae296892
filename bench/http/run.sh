#!/usr/bin/env bash
# Time of a request through ZentHTTP against a server on loopback, for one or more release
# builds one after the other (an old build beside a new one), RUNS times each.
# Usage: bench/http/run.sh [build dir]...   (default build/release; RUNS default 3)
set -euo pipefail
cd "$(dirname "$0")/../.."
[ $# -gt 0 ] || set -- build/release
for run in $(seq "${RUNS:-3}"); do
  for build in "$@"; do
    echo "$build: $("$build/bin/http-request-bench" "${BURST:-20}")"
  done
done
