#!/usr/bin/env bash
# Recognition of a 1920x1080 screen of mixed Chinese/English interface text: our recogniser
# and `tesseract img - -l chi_sim+chi_tra+eng` on the same picture in the same run, with the
# character error rate of both against the drawn text.
# Usage: bench/screenshot/run.sh [runs]
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/bootstrap
cmake --preset release -DZENT_BUILD_BENCH=ON >/dev/null
cmake --build --preset release --target screenshot-ocr-bench
exec build/release/bin/screenshot-ocr-bench "$@"
