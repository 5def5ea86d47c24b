#!/usr/bin/env bash
# The browser tests: builds the page (scripts/build.sh web), installs the test runner's pinned
# packages (web/test/package-lock.json) and drives the machine's chromium through them.
# Usage: scripts/web-test.sh [node --test args]; FARM_CHROMIUM names another chromium.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh web
cd web/test
# The lock file pins every package; puppeteer-core downloads no browser.
if [ ! -d node_modules ] || [ package-lock.json -nt node_modules ]; then
  npm ci --no-audit --no-fund --loglevel=error
fi
exec node --test "$@" page.test.mjs
