#!/usr/bin/env bash
# Builds the release preset's clipboard backend and benchmark, then runs the benchmark.
# Usage: bench/clipboard/run.sh [work folder on the disk to measure]
# With CLIPBOARD_BENCH_BEFORE=<git revision> the backend of that revision is built too (in a
# scratch worktree) and measured beside this one after start.
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/bootstrap
cmake --preset release -DZENT_BUILD_BENCH=ON >/dev/null
cmake --build --preset release --target clipboard-bench zent-mod-clipboard
if [[ -n "${CLIPBOARD_BENCH_BEFORE:-}" && ! -x "${CLIPBOARD_BENCH_BEFORE}" ]]; then
  before_tree="$(mktemp -d)/before"
  git worktree add --detach "$before_tree" "$CLIPBOARD_BENCH_BEFORE" >/dev/null
  trap 'git worktree remove --force "$before_tree"' EXIT
  (cd "$before_tree" && cmake --preset release >/dev/null && cmake --build --preset release --target zent-mod-clipboard)
  export CLIPBOARD_BENCH_BEFORE="$before_tree/build/release/bin/zent-mod-clipboard"
fi
build/release/bin/clipboard-bench "$@"
