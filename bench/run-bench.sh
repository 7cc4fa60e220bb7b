#!/bin/bash
# Runs the record-set benchmark and the search benchmark on both engines at
# 100,000 and 1,000,000 parts and prints, per engine and size, each step's
# time beside its floor (and the record set's peak memory). PostgreSQL runs in a throwaway cluster (pg_virtualenv -t).
#
#   bench/run-bench.sh [BUILD_DIR]        default: build-bench (made by make bench)
#   RECORDS="100000 1000000" REPEAT=15 STEP_REPEAT=3 bench/run-bench.sh
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build-bench}"
records="${RECORDS:-100000 1000000}"
repeat="${REPEAT:-15}"
program="zalkor-bench-${BENCH:-recordset}"
bin="$build/bench/$program"

if [ ! -x "$bin" ] || [ ! -x "$build/bench/zalkor-bench-search" ]; then
    make -C "$here" bench
    build="$here/build-bench"
    bin="$build/bench/$program"
fi
search="$build/bench/zalkor-bench-search"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

for n in $records; do
    echo "=== SQLite, $n parts ==="
    "$bin" generate --engine sqlite --folder "$work/sqlite-$n" --records "$n"
    "$bin" run --engine sqlite --folder "$work/sqlite-$n" --repeat "$repeat"
    "$search" generate --engine sqlite --folder "$work/sqlite-$n"
    "$search" run --engine sqlite --folder "$work/sqlite-$n" --repeat "$repeat"
    rm -rf "$work/sqlite-$n"
done

# One cluster for both sizes; its server log is left out of the output.
cat > "$work/pg.sh" <<SCRIPT
set -e
for n in $records; do
    echo "=== PostgreSQL, \$n parts ==="
    "$bin" generate --engine postgresql --records "\$n"
    "$bin" run --engine postgresql --repeat "$repeat"
    "$search" generate --engine postgresql
    "$search" run --engine postgresql --repeat "$repeat"
done
SCRIPT
pg_virtualenv -t -v 15 bash "$work/pg.sh" 2>&1 | grep -v -E '^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:.]+ UTC '

# The viewers (no database): PDF first page, slide page and photo beside pdftoppm and QImage.
if [ -x "$build/bench/zalkor-bench-viewers" ]; then
    echo "=== Viewers ==="
    QT_QPA_PLATFORM=offscreen "$build/bench/zalkor-bench-viewers" 2>&1 | grep -v -e propagateSizeHints -e XDG_RUNTIME_DIR
fi

# A STEP assembly of about 50 MB (no database): the CAD editor's first 3D view
# beside OpenCASCADE alone reading and meshing the same file.
if [ -x "$build/bench/zalkor-bench-step" ]; then
    echo "=== STEP assembly ==="
    QT_QPA_PLATFORM=offscreen "$build/bench/zalkor-bench-step" --repeat "${STEP_REPEAT:-3}" 2>&1 | grep -v -e propagateSizeHints -e XDG_RUNTIME_DIR
fi
