#!/usr/bin/env bash
# Round trips through a plain Python client (stdlib only, 64 requests in flight, in both of its
# shapes: see client.py): our test backend beside a trivial Python backend that answers each
# line with one write, driven by the same client in the same run, alternating; the best and the
# median of several rounds each (a loaded machine spreads single runs widely).
#   bench/roundtrip/run.sh [other-backend...]
# Further backend executables (an older build's zent-test-backend, say) join the comparison.
set -euo pipefail
cd "$(dirname "$0")/../.."
rounds="${ROUNDS:-5}"
requests="${REQUESTS:-50000}"
cmake --preset release >/dev/null
cmake --build --preset release --target zent-test-backend >/dev/null

here=bench/roundtrip
backends=("python3 $here/echo_backend.py" ./build/release/bin/zent-test-backend "$@")
declare -A best all
echo "roundtrip: load average $(cut -d' ' -f1-2 /proc/loadavg), $requests requests, 64 in flight"
for ((i = 0; i < rounds; i++)); do
  for style in threads loop; do
    for backend in "${backends[@]}"; do
      # shellcheck disable=SC2086  # the trivial backend is a command with its argument
      line="$(python3 $here/client.py --style $style --requests "$requests" -- $backend 2>/dev/null)"
      echo "roundtrip: $style, $backend: $line"
      rate="${line%% *}"
      [ "${best[$style $backend]:-0}" -ge "$rate" ] || best[$style $backend]="$rate"
      all[$style $backend]+="$rate,"
    done
  done
done
for style in threads loop; do
  trivial="${best[$style ${backends[0]}]}"
  trivialMedian="$(python3 -c "import statistics; print(statistics.median([${all[$style ${backends[0]}]}]))")"
  for backend in "${backends[@]}"; do
    rate="${best[$style $backend]}"
    median="$(python3 -c "import statistics; print(statistics.median([${all[$style $backend]}]))")"
    echo "roundtrip: $style client, $backend: best $rate req/s ($(python3 -c "print(f'{$rate / $trivial:.2f}')")x the trivial" \
         "backend's best), median $median ($(python3 -c "print(f'{$median / $trivialMedian:.2f}')")x its median)"
  done
done
