#!/usr/bin/env bash
# clang-tidy over src/ with the checks of .clang-tidy; any finding fails. Skips, with a note,
# where clang-tidy is missing outside CI (scripts/setup.sh installs it).
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v run-clang-tidy >/dev/null 2>&1; then
  if [ -n "${CI:-}" ]; then
    echo "tidy: clang-tidy is missing on CI (scripts/setup.sh installs it)" >&2
    exit 1
  fi
  echo "tidy: clang-tidy is not installed; skipped"
  exit 0
fi
# A configure of its own: clang cannot read GCC's precompiled headers, so none are made here.
cmake -S . -B build/tidy -G Ninja -DCMAKE_BUILD_TYPE=Release -DFARM_SANITIZE=OFF -DFARM_BUILD_TESTS=OFF \
  -DFARM_BUILD_BENCH=OFF -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! run-clang-tidy -quiet -p build/tidy -j "${FARM_JOBS:-$(nproc 2>/dev/null || echo 2)}" "$PWD/src/.*\.cpp\$" >"$log" 2>&1; then
  grep -E "(warning|error):" "$log" | sort -u >&2 || cat "$log" >&2
  echo "tidy: findings above (checks in .clang-tidy)" >&2
  exit 1
fi
echo "tidy: src/ is clean"
