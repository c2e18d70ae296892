#!/bin/sh
# Installs the reference package into a scratch folder outside the product tree and prints
# that folder. The package is a test oracle only: it is never linked, copied or shipped.
set -eu
version=1.7.7
scratch=${LUNAR_ORACLE_DIR:-${TMPDIR:-/tmp}/zent-lunar-oracle}
if [ ! -f "$scratch/node_modules/lunar-javascript/package.json" ] ||
   ! grep -q "\"version\": \"$version\"" "$scratch/node_modules/lunar-javascript/package.json"; then
  mkdir -p "$scratch"
  npm install --silent --no-audit --no-fund --prefix "$scratch" "lunar-javascript@$version" >&2
fi
echo "$scratch"
