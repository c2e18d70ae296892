#!/usr/bin/env bash
# Sharing server figures: listings per second and ranged-download throughput, driven by wrk.
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/bootstrap
cmake --preset release >/dev/null
cmake --build --preset release --target bench-lanshare
./build/release/bin/bench-lanshare
