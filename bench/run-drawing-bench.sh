#!/bin/bash
# Runs the drawing benchmark (make bench first builds it): reading 10,000,
# 100,000 and 1,000,000 entities beside the pair scanner and python3-ezdxf,
# memory against the file size, redraws beside the flat-array floor, and the
# DWG converter.
#
#   bench/run-drawing-bench.sh [BUILD_DIR]          default: build-bench
#   SIZES=10000,100000 REPEAT=5 bench/run-drawing-bench.sh
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build-bench}"
bin="$build/bench/zalkor-bench-drawing"
if [ ! -x "$bin" ]; then
    make -C "$here" bench
    build="$here/build-bench"
    bin="$build/bench/zalkor-bench-drawing"
fi
QT_QPA_PLATFORM=offscreen "$bin" --sizes "${SIZES:-10000,100000,1000000}" --repeat "${REPEAT:-3}"
