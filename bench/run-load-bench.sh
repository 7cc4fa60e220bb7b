#!/bin/bash
# Many users on one PostgreSQL server, in a throwaway cluster of its own (the
# fault runs restart the server, which must not hit anybody else's tests).
#
#   bench/run-load-bench.sh [full] [BIN_DIR]    10, 50 and 100 clients for 60 s
#                                               each, then the fault run: 50
#                                               clients, 5 killed, a server
#                                               restart, a counter on a full disk
#   bench/run-load-bench.sh short BIN_DIR       the test: 5 clients for 10 s,
#                                               one killed, a server restart
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
mode="${1:-full}"
bin="${2:-$here/build-bench/bench/load}"
if [ ! -x "$bin/zalkor-load" ]; then
    make -C "$here" bench
    bin="$here/build-bench/bench/load"
fi
# A port nobody uses, also when this runs inside another throwaway cluster.
export PGPORT=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
unset PGHOST PGDATABASE PGUSER PGPASSWORD PG_CLUSTER_CONF_ROOT
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
if [ "$mode" = short ]; then
    cat > "$work/run.sh" <<SCRIPT
set -e
"$bin/zalkor-load" --clients 5 --seconds 10 --records 20000 --hot 200 --kill 1 --restart "15 regress" --check
SCRIPT
else
    cat > "$work/run.sh" <<SCRIPT
set -e
"$bin/zalkor-load" --clients 10,50,100 --seconds 60
"$bin/zalkor-load" --clients 50 --seconds 60 --kill 5 --restart "15 regress" --full-disk
SCRIPT
fi
# Two connections per client (its own and its relay's): room for 100 clients.
pg_virtualenv -t -v 15 -o max_connections=300 bash "$work/run.sh" 2>&1 | grep -v -E '^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:.]+ UTC '
exit "${PIPESTATUS[0]}"
