#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time (default 20 s),
# seeded with the game's own files. Skips, with a note, where clang or its fuzzer runtime
# is missing: the test binary's seeded mutation loops cover the same loaders then.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FARM_FUZZ_SECONDS:-20}
if ! command -v clang++ >/dev/null 2>&1 || ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  if [ -n "${CI:-}" ]; then
    echo "fuzz: clang or libFuzzer is missing on CI (scripts/setup.sh installs them)" >&2
    exit 1
  fi
  echo "fuzz: clang or libFuzzer is not installed; the test binary's mutation loops ran instead"
  exit 0
fi
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g" \
  -DFARM_SANITIZE=ON -DFARM_LIBFUZZER=ON -DFARM_BUILD_TESTS=OFF -DFARM_BUILD_BENCH=OFF >/dev/null
cmake --build build/fuzz -j "${FARM_JOBS:-$(nproc 2>/dev/null || echo 2)}" --target fuzz_scene fuzz_input_script fuzz_prefs fuzz_settings
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/scene" "$work/input_script" "$work/prefs" "$work/settings"
for f in assets/scenes/*.json tests/scene/data/scenes/*.json; do cp "$f" "$work/scene/$(echo "$f" | tr / _)"; done
cp fuzz/seeds/input_script/*.json "$work/input_script/"
cp fuzz/seeds/settings/*.json "$work/settings/"
cp fuzz/seeds/prefs/*.sqlite "$work/prefs/"
status=0
for target in scene input_script prefs settings; do
  echo "fuzz: $target for ${seconds} s"
  if ! ASAN_OPTIONS=detect_leaks=1 build/fuzz/fuzz/fuzz_$target -max_total_time="$seconds" -max_len=65536 \
      -artifact_prefix="$work/" "$work/$target" >"$work/$target.log" 2>&1; then
    echo "fuzz: $target found a fault:"; tail -40 "$work/$target.log"; status=1
    mkdir -p build/fuzz-artifacts && cp "$work"/crash-* "$work"/leak-* "$work"/timeout-* build/fuzz-artifacts/ 2>/dev/null || true
  else
    grep -E "^Done|#[0-9]+ *DONE" "$work/$target.log" | tail -1 || true
  fi
done
exit $status
