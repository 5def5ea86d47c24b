#!/usr/bin/env bash
# Installs what is missing, builds the game (release) and starts it. Flags go to farm.
# With --web: builds the page instead and serves build/web/ on http://127.0.0.1:8080/.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = "--web" ]; then
  scripts/setup.sh web
  scripts/build.sh web
  echo "play: open http://127.0.0.1:8080/ (Ctrl+C stops the server)"
  exec python3 -m http.server 8080 --bind 127.0.0.1 --directory build/web
fi
scripts/setup.sh play
scripts/build.sh release
exec build/release/src/app/farm "$@"
