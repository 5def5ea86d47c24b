#!/usr/bin/env bash
# Installs what is missing, builds the game (release) and starts it. Flags go to farm.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh release
exec build/release/src/app/farm "$@"
