#!/usr/bin/env bash
# Runs every libFuzzer target of a `make fuzz` build for a while, each on a
# working copy of its seed corpus from tests/fuzz/corpus, so what libFuzzer adds
# stays out of the source tree. A finding is left as crash-*/timeout-* files in
# the target's folder under <build>/fuzz-work and makes the run fail.
set -euo pipefail
build=${1:-build-fuzz}
seconds=${2:-60}
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(dirname "$here")
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
failed=0
for seeds in "$source_dir"/tests/fuzz/corpus/*/; do
  name=$(basename "$seeds")
  program="$(cd "$build" && pwd)/tests/fuzz/$name"
  [[ -x "$program" ]] || { echo "missing $program"; failed=1; continue; }
  work="$build/fuzz-work/$name"
  mkdir -p "$work/corpus"
  echo "== $name: $seconds s"
  if ! (cd "$work" && "$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
          -print_final_stats=1 corpus "$seeds" 2>&1 | tail -n 20); then
    echo "== $name FAILED: see $work"
    failed=1
  fi
done
exit $failed
