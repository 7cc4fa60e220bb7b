#!/bin/bash
# Runs the report and export benchmark: the parts list of 50,000 records
# (about 1,000 pages) to PDF, and the XLSX export of 100,000 parts of a SQLite
# table made by the record-set benchmark's generator; each beside its floor.
#
#   bench/run-report-bench.sh [BUILD_DIR]        default: build-bench (made by make bench)
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build-bench}"
bin="$build/bench/zalkor-bench-report"
gen="$build/bench/zalkor-bench-recordset"

if [ ! -x "$bin" ]; then
    make -C "$here" bench
    build="$here/build-bench"
    bin="$build/bench/zalkor-bench-report"
    gen="$build/bench/zalkor-bench-recordset"
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$bin" pdf --records "${RECORDS_PDF:-50000}"
"$gen" generate --engine sqlite --folder "$work/sqlite" --records "${RECORDS_XLSX:-100000}" >/dev/null
"$bin" xlsx --engine sqlite --folder "$work/sqlite"
