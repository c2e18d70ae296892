#!/usr/bin/env bash
# Round trips through a plain Python client (stdlib only, IN_FLIGHT requests in flight, 64
# unless set, in each of its three shapes: see client.py): our test backend beside a trivial Python
# backend that answers each line with one write, driven by the same client in the same run,
# alternating; the best and the median of several rounds each (a loaded machine spreads single
# runs widely). A backend that does no work at all (canned_backend.py) runs beside them: what
# the client reaches against it is the most any backend can show through this client. The
# threads and loop shapes cost the client as much per request as a fast backend does, so they
# mostly measure the client; the stream shape does not, and measures the backends.
#   bench/roundtrip/run.sh [other-backend...]
# Further backend executables (an older build's zent-test-backend, say) join the comparison.
set -euo pipefail
cd "$(dirname "$0")/../.."
rounds="${ROUNDS:-5}"
requests="${REQUESTS:-50000}"
inFlight="${IN_FLIGHT:-64}"
cmake --preset release >/dev/null
cmake --build --preset release --target zent-test-backend >/dev/null

here=bench/roundtrip
backends=("python3 $here/echo_backend.py" ./build/release/bin/zent-test-backend "$@" "python3 $here/canned_backend.py")
declare -A best all
echo "roundtrip: load average $(cut -d' ' -f1-3 /proc/loadavg), $requests requests, $inFlight in flight"
for ((i = 0; i < rounds; i++)); do
  for style in threads loop stream; do
    for backend in "${backends[@]}"; do
      # shellcheck disable=SC2086  # the Python backends are a command with its argument
      line="$(python3 $here/client.py --style $style --requests "$requests" --in-flight "$inFlight" -- $backend 2>/dev/null)"
      echo "roundtrip: $style, $backend: $line"
      rate="${line%% *}"
      [ "${best[$style $backend]:-0}" -ge "$rate" ] || best[$style $backend]="$rate"
      all[$style $backend]+="$rate,"
    done
  done
done
echo "roundtrip: load average $(cut -d' ' -f1-3 /proc/loadavg) at the end"
for style in threads loop stream; do
  trivial="${best[$style ${backends[0]}]}"
  trivialMedian="$(python3 -c "import statistics; print(statistics.median([${all[$style ${backends[0]}]}]))")"
  for backend in "${backends[@]}"; do
    rate="${best[$style $backend]}"
    median="$(python3 -c "import statistics; print(statistics.median([${all[$style $backend]}]))")"
    echo "roundtrip: $style client, $backend: best $rate req/s ($(python3 -c "print(f'{$rate / $trivial:.2f}')")x the trivial" \
         "backend's best), median $median ($(python3 -c "print(f'{$median / $trivialMedian:.2f}')")x its median)"
  done
done
