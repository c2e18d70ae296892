#!/usr/bin/env bash
# Sharing server figures: listings per second and ranged-download throughput, driven by wrk,
# beside nginx serving the same folder.
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/bootstrap
if ! command -v nginx >/dev/null && ! [ -x /usr/sbin/nginx ]; then
  sudo=""; [ "$(id -u)" = 0 ] || sudo=sudo
  $sudo apt-get install -y nginx-light || $sudo apt-get install -y nginx
fi
export PATH="$PATH:/usr/sbin"
cmake --preset release >/dev/null
cmake --build --preset release --target bench-lanshare
./build/release/bin/bench-lanshare
