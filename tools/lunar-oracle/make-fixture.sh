#!/bin/sh
# Regenerates the day-by-day fixture that the ChineseCalendar tests compare against.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
target=${1:-$here/../../Packages/Sources/ChineseCalendar/Tests/oracle-days-1900-2100.tsv.gz}
oracle=$("$here/install-oracle.sh")
node "$here/dump-days.js" "$oracle" 1900 2100 | gzip -9n > "$target.tmp"
mv "$target.tmp" "$target"
echo "wrote $target ($(wc -c < "$target") bytes)" >&2
