#!/usr/bin/env bash
# Usage engine figures: scan time over a synthetic log tree, cold and incremental.
# Arguments: Claude Code MiB, Codex CLI MiB (default 400 and 100), and `disk` to read the logs
# from disk rather than the page cache for the first scan (drops the page cache: root only).
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/bootstrap
cmake --preset release >/dev/null
cmake --build --preset release --target vibeusage-bench
./build/release/bin/vibeusage-bench "$@"
