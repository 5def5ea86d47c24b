#!/usr/bin/env bash
# Native against web on this machine, software rendering both sides: the physics bench, level
# 1's scripted drive in frames a second at 1280 x 720 (native: llvmpipe under Xvfb, web:
# headless chromium on SwiftShader), the page's load to the menu and the gzipped size of
# build/web/. Reported, not asserted. FARM_JOBS bounds the builds; FARM_BENCH_FRAMES the drive;
# FARM_BENCH_STEPS and FARM_BENCH_RUNS the physics bench (each side runs it that many times,
# as the machine's load moves single figures); FARM_BENCH_ONLY=physics skips the rest.
set -euo pipefail
cd "$(dirname "$0")/.."
frames=${FARM_BENCH_FRAMES:-1800}
steps=${FARM_BENCH_STEPS:-10000}
runs=${FARM_BENCH_RUNS:-3}
only=${FARM_BENCH_ONLY:-}
scripts/build.sh release >/dev/null
scripts/build.sh web >/dev/null
farm=build/release/src/app/farm
for _ in $(seq "$runs"); do
  echo "native $("$farm" --bench physics --frames "$steps" | grep '^physics')"
done
if [ "$only" != physics ]; then
  xvfb-run -a -s "-screen 0 1280x720x24" "$farm" --bench render --level 0 --autoplay --size 1280x720 --frames "$frames" |
    sed -n 's/^ *\([0-9.]* frames per second\).*/native level 0 scripted drive, 1280 x 720: \1/p'
fi
(cd web/test && { [ -d node_modules ] || npm ci --no-audit --no-fund --loglevel=error; } &&
  FARM_BENCH_FRAMES=$frames FARM_BENCH_STEPS=$steps FARM_BENCH_RUNS=$runs FARM_BENCH_ONLY=$only node bench.mjs)
[ "$only" = physics ] && exit 0
bytes=0
for f in build/web/*; do bytes=$((bytes + $(gzip -9c "$f" | wc -c))); done
echo "web download, gzip -9: $((bytes / 1024)) KiB"
