#!/bin/sh
# Builds and runs the calendar benchmark, then has the reference package do the same work
# under node, and prints both side by side.
# Usage: bench/chinese-calendar/run.sh [build-dir]   (default: build/release)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build/release}
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" -j4 --target chinese-calendar-bench >/dev/null
ours=$("$build/bin/chinese-calendar-bench" 2>/dev/null)
oracle=$("$root/tools/lunar-oracle/install-oracle.sh")
theirs=$(node "$here/oracle-bench.js" "$oracle" 2>/dev/null)

printf '%-16s %14s %14s\n' figure "ours (us)" "oracle (us)"
echo "$ours" | while read -r name value; do
  other=$(echo "$theirs" | awk -v n="$name" '$1 == n { print $2 }')
  printf '%-16s %14s %14s\n' "$name" "$value" "$other"
done
echo "goals: warm month < 50 us, cold year < 5000 us"
