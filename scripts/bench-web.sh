#!/usr/bin/env bash
# Native against web on this machine, software rendering both sides: the physics bench, level
# 1's scripted drive in frames a second at 1280 x 720 (native: llvmpipe under Xvfb, web:
# headless chromium on SwiftShader), the page's load to the menu and the gzipped size of
# build/web/. Reported, not asserted. FARM_JOBS bounds the builds; FARM_BENCH_FRAMES the drive.
set -euo pipefail
cd "$(dirname "$0")/.."
frames=${FARM_BENCH_FRAMES:-1800}
scripts/build.sh release >/dev/null
scripts/build.sh web >/dev/null
farm=build/release/src/app/farm
echo "native $("$farm" --bench physics --frames 3000 | grep '^physics')"
xvfb-run -a -s "-screen 0 1280x720x24" "$farm" --bench render --level 0 --autoplay --size 1280x720 --frames "$frames" |
  sed -n 's/^ *\([0-9.]* frames per second\).*/native level 1 scripted drive, 1280 x 720: \1/p'
(cd web/test && { [ -d node_modules ] || npm ci --no-audit --no-fund --loglevel=error; } && FARM_BENCH_FRAMES=$frames node bench.mjs)
bytes=0
for f in build/web/*; do bytes=$((bytes + $(gzip -9c "$f" | wc -c))); done
echo "web download, gzip -9: $((bytes / 1024)) KiB"
