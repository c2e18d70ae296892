#!/usr/bin/env bash
# Round trips through a plain Python client (stdlib only, 64 requests in flight, in both of its
# shapes: see client.py): our test backend beside a trivial Python backend that answers each
# line with one write, driven by the same client in the same run, alternating, best of several
# rounds each.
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
declare -A best
echo "roundtrip: load average $(cut -d' ' -f1-2 /proc/loadavg), $requests requests, 64 in flight"
for ((i = 0; i < rounds; i++)); do
  for style in threads loop; do
    for backend in "${backends[@]}"; do
      # shellcheck disable=SC2086  # the trivial backend is a command with its argument
      line="$(python3 $here/client.py --style $style --requests "$requests" -- $backend 2>/dev/null)"
      echo "roundtrip: $style, $backend: $line"
      rate="${line%% *}"
      [ "${best[$style $backend]:-0}" -ge "$rate" ] || best[$style $backend]="$rate"
    done
  done
done
for style in threads loop; do
  trivial="${best[$style ${backends[0]}]}"
  for backend in "${backends[@]}"; do
    rate="${best[$style $backend]}"
    echo "roundtrip: best, $style client, $backend: $rate req/s, $(python3 -c "print(f'{$rate / $trivial:.2f}')")x the trivial backend"
  done
done
