#!/bin/bash
# Runs the record-grid benchmark on both engines at 100,000 and 1,000,000
# parts: each step's median beside its floor (the same statements through one
# plain connection in the same run), and the peak memory of each size.
# PostgreSQL runs in a throwaway cluster (pg_virtualenv -t).
#
#   bench/run-grid-bench.sh [BUILD_DIR]        default: build-bench (made by make bench)
#   RECORDS="100000 1000000" REPEAT=7 bench/run-grid-bench.sh
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build-bench}"
records="${RECORDS:-100000 1000000}"
repeat="${REPEAT:-7}"
bin="$build/bench/zalkor-bench-grid"

if [ ! -x "$bin" ]; then
    make -C "$here" bench
    build="$here/build-bench"
    bin="$build/bench/zalkor-bench-grid"
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

for n in $records; do
    echo "=== SQLite, $n parts ==="
    "$bin" generate --engine sqlite --folder "$work/sqlite-$n" --records "$n"
    "$bin" run --engine sqlite --folder "$work/sqlite-$n" --repeat "$repeat"
    rm -rf "$work/sqlite-$n"
done

cat > "$work/pg.sh" <<SCRIPT
set -e
for n in $records; do
    echo "=== PostgreSQL, \$n parts ==="
    "$bin" generate --engine postgresql --records "\$n"
    "$bin" run --engine postgresql --repeat "$repeat"
done
SCRIPT
pg_virtualenv -t -v 15 bash "$work/pg.sh" 2>&1 | grep -v -E '^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:.]+ UTC '
