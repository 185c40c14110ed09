#!/usr/bin/env bash
# The PostgreSQL extension against tovalix-batch, on a server of its own:
#   postgres_test.sh PG_CONFIG BUILD_DIR TOVALIX_BATCH REPOSITORY
# Installs the extension from BUILD_DIR into pg_config's folders (which needs root; run as
# another user, the test goes on only when the installed files are the built ones, and skips
# otherwise), starts a server in a temporary folder (as `nobody` when run as root: the server
# refuses root), reachable only by its socket in that folder, runs postgres_compare.py, and stops
# the server whatever happens.
set -euo pipefail
pg_config=$1 build=$2 batch=$3 repo=$4
skip=77

pkglibdir=$("$pg_config" --pkglibdir)
extension_dir=$("$pg_config" --sharedir)/extension
bindir=$("$pg_config" --bindir)
built=$build/sql/postgres
if [ "$(id -u)" -eq 0 ]; then
  cmake --install "$build" --component tovalix-postgresql >/dev/null
else
  for file in "$built/tovalix.so:$pkglibdir/tovalix.so" "$built/tovalix.control:$extension_dir/tovalix.control" \
              "$built"/tovalix--*.sql; do
    case $file in
      *:*) from=${file%%:*} to=${file#*:} ;;
      *) from=$file to=$extension_dir/$(basename "$file") ;;
    esac
    if ! cmp -s "$from" "$to"; then
      echo "SKIPPED: the extension built here is not installed, and installing it into $pkglibdir and"
      echo "$extension_dir needs root: run this test as root, or first"
      echo "  sudo cmake --install $build --component tovalix-postgresql"
      exit $skip
    fi
  done
fi

run_as=()
server_user=$(id -un)
if [ "$(id -u)" -eq 0 ]; then
  server_user=nobody
  run_as=(runuser -u nobody --)
fi
work=$(mktemp -d /tmp/tovalix-pg.XXXXXX)
chmod 700 "$work"
[ "$(id -u)" -eq 0 ] && chown nobody "$work"
stop() {
  if [ -f "$work/data/postmaster.pid" ]; then
    "${run_as[@]}" "$bindir/pg_ctl" -D "$work/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap stop EXIT

"${run_as[@]}" "$bindir/initdb" -D "$work/data" -U tovalix --auth=trust -E UTF8 --locale=C.UTF-8 --no-sync >/dev/null
# No TCP at all: the socket in the private folder is the only way in.
"${run_as[@]}" "$bindir/pg_ctl" -D "$work/data" -l "$work/server.log" -w \
  -o "-k $work -c listen_addresses='' -c fsync=off" start >/dev/null

status=0
LC_ALL=C.UTF-8 /usr/bin/python3 "$repo/tests/sql/postgres_compare.py" "$bindir/psql" "$work" tovalix "$batch" \
  "$repo" "$work/client" || status=$?
# A backend that crashed would have made the server restart its others: say so whatever the cells.
if grep -E "terminated by signal|server process .* was terminated|PANIC" "$work/server.log"; then
  echo "the server's log shows a crashed backend" >&2
  status=1
fi
if [ $status -ne 0 ]; then
  echo "--- server log (as $server_user):" >&2
  tail -n 40 "$work/server.log" >&2
fi
exit $status
