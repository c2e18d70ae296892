#!/bin/sh
# Builds the pomodoro backend and its idle-cost driver in build/bench-pomodoro (release flags)
# and prints CPU over SECONDS (default 60) and RSS, idle and with a running timer.
# Goal: below 0.1% of a core and under 4 MB (4096 KiB) resident.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/build/bench-pomodoro"
# Tests stays in: other bench folders depend on its test backend at configure time.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZENT_BUILD_GUI=OFF \
  -DZENT_BUILD_BENCH=ON \
  -DZENT_ONLY="Packages/Sources/ZentBase;Packages/Sources/ZentProto;Packages/Sources/ZentModuleRuntime;Shell/ShellCore;Tests;Modules/pomodoro" >/dev/null
ninja -C "$build" -j4 pomodoro-idle-cost >/dev/null
"$build/bin/pomodoro-idle-cost" "${1:-60}"
