#!/usr/bin/env bash
# The PostgreSQL extension against tovalix-batch, on a server of its own:
#   postgres_test.sh PG_CONFIG BUILD_DIR TOVALIX_BATCH REPOSITORY
# Installs the extension built in BUILD_DIR into pg_config's folders (which needs root; run as
# another user, the test goes on only when the installed files are the built ones, and skips
# otherwise), starts a server in a temporary folder (pg_server.sh), runs postgres_compare.py and
# stops the server whatever happens.
set -euo pipefail
pg_config=$1 build=$2 batch=$3 repo=$4
source "$repo/tests/sql/pg_server.sh"

status=0
pg_install "$pg_config" "$build" || exit $?
pg_start "$pg_config"

LC_ALL=C.UTF-8 /usr/bin/python3 "$repo/tests/sql/postgres_compare.py" "$pg_bin/psql" "$pg_work" "$pg_user" \
  "$batch" "$repo" "$pg_work/client" || status=$?
# A backend that crashed makes the server restart the others: that fails the test whatever the
# cells.
if grep -E "terminated by signal|was terminated|PANIC" "$pg_work/server.log"; then
  echo "the server's log shows a crashed backend" >&2
  status=1
fi
if [ $status -ne 0 ]; then
  echo "--- the server's log:" >&2
  grep -v "STATEMENT:\|ERROR:  tovalix:" "$pg_work/server.log" | tail -n 30 >&2
fi
exit $status
