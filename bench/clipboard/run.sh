#!/usr/bin/env bash
# Builds the release preset's clipboard backend and benchmark, then runs the benchmark.
# Usage: bench/clipboard/run.sh [work folder on the disk to measure]
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/bootstrap
cmake --preset release -DZENT_BUILD_BENCH=ON >/dev/null
cmake --build --preset release --target clipboard-bench zent-mod-clipboard
exec build/release/bin/clipboard-bench "$@"
