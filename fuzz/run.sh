#!/usr/bin/env bash
# Long fuzzing runs: builds the fuzz preset, then runs every target for SECONDS (default 600),
# at most three at once, nice'd. Each grows a working corpus under build/fuzz/corpus/<target>
# from the seeds in fuzz/corpus/<target>; crashes land in build/fuzz/crashes/<target>/ and
# logs in build/fuzz/logs/. Add a crash input to the seeds once it is fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-600}"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j3
targets=()
for seeds in fuzz/corpus/*/; do
  name=$(basename "$seeds")
  [[ -x build/fuzz/bin/$name ]] && targets+=("$name")
done
mkdir -p build/fuzz/logs
run() {
  local name=$1
  mkdir -p "build/fuzz/corpus/$name" "build/fuzz/crashes/$name"
  nice -n 15 "build/fuzz/bin/$name" "build/fuzz/corpus/$name" "fuzz/corpus/$name" \
    -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=4096 \
    -artifact_prefix="build/fuzz/crashes/$name/" -print_final_stats=1 \
    >"build/fuzz/logs/$name.log" 2>&1 || true
  local runs
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "build/fuzz/logs/$name.log" | grep -o '[0-9]*$' || echo "?")
  echo "$name: ${runs} runs, $(ls "build/fuzz/crashes/$name" | wc -l) findings"
}
for name in "${targets[@]}"; do
  while (( $(jobs -rp | wc -l) >= 3 )); do wait -n; done
  run "$name" &
done
wait
