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
cp web/index.html web/page.js web/manifest.webmanifest "$out/"
# The desktop icon at the sizes a home screen asks for.
cp packaging/farm.svg "$out/icon.svg"
for size in 192 512; do
  rsvg-convert -w "$size" -h "$size" packaging/farm.svg -o "$out/icon-$size.png"
done
# The offline copy's list and its name: the build's files and a digest of them, so a new build
# is a new cache.
files=(./ index.html page.js farm.js farm.wasm farm.data manifest.webmanifest icon.svg icon-192.png icon-512.png)
build=$(cd "$out" && cat index.html page.js farm.js farm.wasm farm.data | sha256sum | cut -c1-16)
list=$(printf '"%s",' "${files[@]}")
sed -e "s|@BUILD@|$build|" -e "s|@FILES@|[${list%,}]|" web/sw.js >"$out/sw.js"
echo "web build: $out/ ($(du -sh "$out" | cut -f1))"
