# A PostgreSQL server of one's own for the SQL extension's test and benchmark (sourced):
#   pg_install PG_CONFIG BUILD_DIR   installs the extension built in BUILD_DIR into pg_config's
#                                    folders (as root), or checks that the files there are the
#                                    built ones; returns 77 (and says why) when it cannot
#   pg_start PG_CONFIG [SETTING...]  initdb and start a server in a temporary folder, reachable
#                                    only by its socket there (no TCP), as `nobody` when run as
#                                    root (the server refuses root); SETTING is name=value.
#                                    Sets pg_work (the folder, also the socket's), pg_user (the
#                                    superuser's name) and pg_bin, and stops the server and
#                                    removes the folder on exit.

pg_install() {
  local pg_config=$1 build=$2 built pkglibdir extension_dir from to
  built=$build/sql/postgres
  pkglibdir=$("$pg_config" --pkglibdir)
  extension_dir=$("$pg_config" --sharedir)/extension
  if [ ! -f "$built/tovalix.so" ]; then
    echo "not built: $built/tovalix.so (cmake --build $build --target tovalix_postgres)" >&2
    return 1
  fi
  if [ "$(id -u)" -eq 0 ]; then
    cmake --install "$build" --component tovalix-postgresql >/dev/null
    return 0
  fi
  for from in "$built/tovalix.so" "$built/tovalix.control" "$built"/tovalix--*.sql; do
    case $from in
      *.so) to=$pkglibdir/tovalix.so ;;
      *) to=$extension_dir/$(basename "$from") ;;
    esac
    if ! cmp -s "$from" "$to"; then
      echo "SKIPPED: the extension built in $build is not the one installed, and installing it into"
      echo "$pkglibdir and $extension_dir needs root: run this as root, or first"
      echo "  sudo cmake --install $build --component tovalix-postgresql"
      return 77
    fi
  done
}

pg_run_as=()
pg_stop() {
  if [ -n "${pg_work:-}" ] && [ -d "$pg_work" ]; then
    if [ -f "$pg_work/data/postmaster.pid" ]; then
      "${pg_run_as[@]}" "$pg_bin/pg_ctl" -D "$pg_work/data" -m immediate -w stop >/dev/null 2>&1 || true
    fi
    rm -rf "$pg_work"
  fi
}

pg_start() {
  local pg_config=$1 options setting
  shift
  pg_bin=$("$pg_config" --bindir)
  pg_user=analyst  # not "tovalix": its "$user" schema would be the extension's
  pg_work=$(mktemp -d /tmp/tovalix-pg.XXXXXX)
  chmod 700 "$pg_work"
  if [ "$(id -u)" -eq 0 ]; then
    pg_run_as=(runuser -u nobody --)
    chown nobody "$pg_work"
  fi
  trap pg_stop EXIT
  "${pg_run_as[@]}" "$pg_bin/initdb" -D "$pg_work/data" -U "$pg_user" --auth=trust -E UTF8 --locale=C.UTF-8 \
    --no-sync >/dev/null
  options="-k $pg_work -c listen_addresses='' -c fsync=off"
  for setting in "$@"; do
    options+=" -c $setting"
  done
  "${pg_run_as[@]}" "$pg_bin/pg_ctl" -D "$pg_work/data" -l "$pg_work/server.log" -w -o "$options" start >/dev/null
}
