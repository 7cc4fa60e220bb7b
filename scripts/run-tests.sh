#!/usr/bin/env bash
# Runs every test of a build with CTest, offscreen, inside a throwaway
# PostgreSQL cluster so the database tests exercise both engines.
set -euo pipefail
build=${1:-build-test}
here=$(cd "$(dirname "$0")" && pwd)
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$here/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
jobs=$(nproc)
cd "$build"
# pg_virtualenv creates a cluster (-t: in a temporary folder, so runs never collide), exports PGHOST/PGPORT/PGUSER/PGPASSWORD/PGDATABASE
# for the command and removes the cluster afterwards.
# The cluster gets a port nobody uses: in a temporary folder pg_virtualenv does
# not see the machine's own clusters and would otherwise take 5432.
export PGPORT=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
exec pg_virtualenv -t -v 15 ctest --output-on-failure -j "$jobs"
