#!/usr/bin/env bash
# Installs what is missing, builds and starts the desktop program on the
# embedded default (SQLite in the user's data folder) with the demo account
# set. Under sudo the program runs as the calling user, so its settings and
# data land in that user's home.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ]; then
  runuser -u "$SUDO_USER" -- scripts/build.sh
  exec runuser -u "$SUDO_USER" -- build/src/zhanggui "$@"
fi
scripts/build.sh
exec build/src/zhanggui "$@"
