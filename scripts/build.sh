#!/usr/bin/env bash
# Configures and builds one flavour: "release" (the game, benchmarks), "test" (sanitizers on)
# or "web" (the page in build/web/, through emscripten; its libraries once, by web-deps.sh).
# Usage: scripts/build.sh release|test|web [extra cmake args]; FARM_JOBS sets the parallel jobs (default: all cores)
set -euo pipefail
cd "$(dirname "$0")/.."
flavour=${1:-release}
shift || true
jobs=${FARM_JOBS:-$(nproc 2>/dev/null || echo 2)}
case "$flavour" in
  release) args=(-DCMAKE_BUILD_TYPE=Release -DFARM_SANITIZE=OFF -DFARM_BUILD_TESTS=OFF) ;;
  web) exec scripts/web-build.sh "$@" ;;
  test) args=(-DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g" -DFARM_SANITIZE=ON -DFARM_WERROR=ON -DFARM_BUILD_BENCH=OFF) ;;
  *) echo "build.sh: flavour is release or test, not $flavour" >&2; exit 2 ;;
esac
cmake -S . -B "build/$flavour" -G Ninja "${args[@]}" "$@" >/dev/null
cmake --build "build/$flavour" -j "$jobs"
