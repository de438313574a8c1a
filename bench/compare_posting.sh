#!/usr/bin/env bash
# Posting rates of two builds next to the databases' own limits, measured by
# turns in one run on this machine:
#
#   bench/compare_posting.sh BEFORE_BUILD AFTER_BUILD [ROUNDS] [LIMITS_DIR]
#
# BEFORE_BUILD and AFTER_BUILD are build folders (each with
# bench/bench_posting and src/zhanggui-admin); LIMITS_DIR holds
# sqlite_limit.py and pg_limit.sh (default ../shared/limits next to the
# clone). A private PostgreSQL server with fsync on is started for the run
# and stopped at the end. Each round measures, in this order:
#   - SQLite: the limit (set-based), then each build's twenty-line purchase
#     and sale (bench_posting, one of each per iteration) on an empty account
#     set and on one holding 1,000,000 lines;
#   - PostgreSQL: the limit (set-based, one and two clients), the same two
#     account sets per build, then 1, 2 and 4 `zhanggui-admin bench post`
#     processes posting purchases of the same goods into one account set,
#     their bills added up over the wall-clock time.
# Two more columns show what parts of the schema cost the later build (see
# ZG_BENCH_WITHOUT in bench_posting.cpp): on SQLite the 1,000,000-line set
# without the lines' indexes by goods, on PostgreSQL the empty set without
# the lines' foreign keys.
# Prints one markdown table per backend; every rate next to the limit of its
# own round.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
before=$(cd "$1" && pwd)
after=$(cd "$2" && pwd)
rounds=${3:-2}
limits=${4:-$here/../shared/limits}
limits=$(cd "$limits" && pwd)
mpBills=${ZG_MP_BILLS:-300}

work=$(mktemp -d /tmp/zgcompare.XXXXXX)
chmod 755 "$work"
pgdir=$work/pg
cleanup() {
  "$here/scripts/pgserver.sh" stop "$pgdir" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
ZG_PG_FSYNC=on "$here/scripts/pgserver.sh" start "$pgdir" > "$work/pg.env"
read -r port password < "$work/pg.env"
export ZG_TEST_PG=127.0.0.1:$port ZG_TEST_PG_USER=zg ZG_TEST_PG_PASSWORD=$password ZG_PASSWORD=$password

# bills/s of one bench_posting case: pg 0|1, stored lines 0|1000000
posting() {
  ZG_BENCH_WITHOUT=${4:-} "$1/bench/bench_posting" --benchmark_filter="BM_PostBills/pg:$2/lines:20/stored:$3/" 2>/dev/null |
    sed -n 's/.*bills\/s=\([0-9.]*\)\([k]\?\)\/s.*/\1 \2/p' | awk '{ v = $1; if ($2 == "k") v *= 1000; printf "%.0f", v }'
}

# bills/s of P processes posting purchases into one account set of a build
processes() {
  local build=$1 p=$2 db=mp$RANDOM$RANDOM
  local admin=("$build/src/zhanggui-admin" --pg "127.0.0.1:$port" --user zg)
  "${admin[@]}" generate "$db" --goods 2000 --clients 50 --suppliers 20 --bills 10 --lines 5 >/dev/null 2>&1
  local t0 t1 i
  t0=$(date +%s.%N)
  for ((i = 0; i < p; i++)); do
    "${admin[@]}" bench post "$db" --kind Buy --bills "$mpBills" --lines 20 >/dev/null 2>&1 &
  done
  wait
  t1=$(date +%s.%N)
  "${admin[@]}" check "$db" >/dev/null 2>&1 || echo "check of $db found differences" >&2
  "${admin[@]}" accounts delete "$db" >/dev/null 2>&1 || true
  awk -v n=$((p * mpBills)) -v a="$t0" -v b="$t1" 'BEGIN { printf "%.0f", n / (b - a) }'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%s (%.2f)", a, a / b; else print a }'; }

sqliteRows=() pgRows=() mpRows=()
for ((r = 1; r <= rounds; r++)); do
  lim=$(python3 "$limits/sqlite_limit.py" 2 | sed -n 's/.*set-based.*: \([0-9]*\) bills\/s/\1/p')
  row="| $r | $lim"
  for b in "$before" "$after"; do
    e=$(posting "$b" 0 0); m=$(posting "$b" 0 1000000)
    row+=" | $(ratio "$e" "$lim") | $(ratio "$m" "$lim") | $(awk -v e="$e" -v m="$m" 'BEGIN { printf "%.2f", e / m }')"
  done
  x=$(posting "$after" 0 1000000 goods-indexes)
  row+=" | $(ratio "$x" "$lim") | $(awk -v e="$e" -v m="$x" 'BEGIN { printf "%.2f", e / m }')"
  sqliteRows+=("$row |")
  echo "sqlite round $r done" >&2

  out=$(PGPASSWORD=$password PGDATABASE=postgres "$limits/pg_limit.sh" 127.0.0.1 "$port" zg 4)
  lim1=$(sed -n 's/.*set-based (5 statements), 1 client: \([0-9.]*\) bills\/s/\1/p' <<<"$out" | cut -d. -f1)
  lim2=$(sed -n 's/.*set-based, 2 clients: \([0-9.]*\) bills\/s/\1/p' <<<"$out" | cut -d. -f1)
  row="| $r | $lim1"
  for b in "$before" "$after"; do
    e=$(posting "$b" 1 0); m=$(posting "$b" 1 1000000)
    row+=" | $(ratio "$e" "$lim1") | $(ratio "$m" "$lim1") | $(awk -v e="$e" -v m="$m" 'BEGIN { printf "%.2f", e / m }')"
  done
  x=$(posting "$after" 1 0 line-foreign-keys)
  row+=" | $(ratio "$x" "$lim1")"
  pgRows+=("$row |")
  row="| $r | $lim1 / $lim2"
  for b in "$before" "$after"; do
    row+=" | $(processes "$b" 1) / $(processes "$b" 2) / $(processes "$b" 4)"
  done
  mpRows+=("$row |")
  echo "postgresql round $r done" >&2
done

head='| round | limit | before empty | before 1M | before 1M/empty time | now empty | now 1M | now 1M/empty time'
echo "SQLite (WAL, synchronous NORMAL), bills/s (ratio to the limit):"
echo "$head | now 1M without goods indexes | its 1M/empty time |"
echo '|---|---|---|---|---|---|---|---|---|---|'
printf '%s\n' "${sqliteRows[@]}"
echo
echo "PostgreSQL, fsync on, one connection, bills/s (ratio to the one-client limit):"
echo "$head | now empty without line foreign keys |"
echo '|---|---|---|---|---|---|---|---|---|'
printf '%s\n' "${pgRows[@]}"
echo
echo "PostgreSQL, 1 / 2 / 4 posting processes on one account set, bills/s together:"
echo "| round | limit 1 / 2 clients | before | now |"
echo "|---|---|---|---|"
printf '%s\n' "${mpRows[@]}"
