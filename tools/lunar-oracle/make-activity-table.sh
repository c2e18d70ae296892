#!/bin/sh
# Regenerates the almanac's activity table (宜 and 忌 by month branch and day stem-branch)
# that the ChineseCalendar library compiles in.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
target=${1:-$here/../../Packages/Sources/ChineseCalendar/Almanac/DayActivities.tsv}
oracle=$("$here/install-oracle.sh")
node "$here/dump-activities.js" "$oracle" > "$target.tmp"
mv "$target.tmp" "$target"
echo "wrote $target ($(wc -l < "$target") lines)" >&2
