#!/usr/bin/env bash
# Protocol figures: JSON throughput, round trips through a backend, start-up and RSS.
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/bootstrap
cmake --preset release >/dev/null
cmake --build --preset release --target bench-protocol zent-test-backend
./build/release/bin/bench-protocol
