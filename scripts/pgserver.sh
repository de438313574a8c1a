#!/usr/bin/env bash
# Starts or stops a private PostgreSQL server for the tests: its own data
# folder under /tmp, a free loopback port, password login, run by the
# 'postgres' system user (the server refuses to run as root).
#   scripts/pgserver.sh start DIR   prints "PORT PASSWORD" on success
#   scripts/pgserver.sh stop DIR
# ZG_PG_FSYNC=on starts it with fsync on, as shops run it (benchmarks of
# posting); the tests keep it off.
set -euo pipefail
cmd=$1
dir=$2
bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -n "$bindir" ] || { echo "PostgreSQL server binaries not found" >&2; exit 1; }

as_pg() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  elif [ "$(id -un)" = postgres ]; then
    "$@"
  else
    sudo -u postgres "$@"
  fi
}

case "$cmd" in
start)
  mkdir -p "$dir"
  chmod 755 "$dir"
  chown postgres:postgres "$dir" 2>/dev/null || sudo chown postgres:postgres "$dir"
  password=$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')
  echo "$password" > "$dir/pwfile"
  chown postgres "$dir/pwfile" 2>/dev/null || sudo chown postgres "$dir/pwfile"
  as_pg "$bindir/initdb" -D "$dir/data" -U zg --auth-host=scram-sha-256 --auth-local=trust \
    --pwfile="$dir/pwfile" -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 \
    || { cat "$dir/initdb.log" >&2; exit 1; }
  port=""
  for p in $(seq 25432 25532); do
    if [ -z "$(ss -Hltn "sport = :$p" 2>/dev/null)" ]; then port=$p; break; fi
  done
  [ -n "$port" ] || { echo "no free port" >&2; exit 1; }
  as_pg "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
    -o "-p $port -k $dir -c listen_addresses=127.0.0.1 -c fsync=${ZG_PG_FSYNC:-off} -c max_connections=200" start >/dev/null \
    || { cat "$dir/server.log" >&2; exit 1; }
  echo "$port $password"
  ;;
stop)
  if [ -d "$dir/data" ]; then
    as_pg "$bindir/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"
  ;;
*)
  echo "usage: $0 start|stop DIR" >&2; exit 2 ;;
esac
