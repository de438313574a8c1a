#!/usr/bin/env bash
# Installs what is missing, builds, starts a private PostgreSQL server and
# runs every test: the logic tests on SQLite and on PostgreSQL, the UI tests
# on the offscreen platform. The server is stopped at the end, also on failure.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
scripts/deps.sh
scripts/build.sh

pgdir=$(mktemp -d /tmp/zg-pg.XXXXXX)
cleanup() { "$root/scripts/pgserver.sh" stop "$pgdir"; }
trap cleanup EXIT INT TERM
read -r port password < <(scripts/pgserver.sh start "$pgdir")
export ZG_TEST_PG="127.0.0.1:$port"
export ZG_TEST_PG_USER=zg
export ZG_TEST_PG_PASSWORD="$password"
export ZG_REQUIRE_PG=1
export QT_QPA_PLATFORM=offscreen
echo "PostgreSQL test server on $ZG_TEST_PG"
cd build
ctest --output-on-failure --parallel 2 "$@"
