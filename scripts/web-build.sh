#!/usr/bin/env bash
# The game as a static web page in build/web/: the libraries for wasm (once, web-deps.sh),
# the engine and game through emcmake in build/web-cmake, then the page's files beside them.
# Usage: scripts/web-build.sh [extra cmake args]; FARM_JOBS sets the parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${FARM_JOBS:-$(nproc 2>/dev/null || echo 2)}
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
scripts/web-deps.sh
emcmake cmake -S . -B build/web-cmake -G Ninja -DCMAKE_BUILD_TYPE=Release -DFARM_SANITIZE=OFF \
  -DFARM_BUILD_TESTS=OFF -DFARM_BUILD_BENCH=OFF "$@" >/dev/null
cmake --build build/web-cmake -j "$jobs" --target farm
out=build/web
mkdir -p "$out"
cp build/web-cmake/src/app/farm.js build/web-cmake/src/app/farm.wasm build/web-cmake/src/app/farm.data "$out/"
cp web/index.html web/page.js "$out/"
echo "web build: $out/ ($(du -sh "$out" | cut -f1))"
