#!/usr/bin/env bash
# Installs what is missing, builds once with AddressSanitizer and UBSan, and runs every test
# (unit tests, headless play-throughs, fuzz loops, screenshot tests under a virtual display),
# then the browser tests of the web build (scripts/web-test.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh test
# Every C++ file formatted by .clang-format (scripts/format.sh formats them).
scripts/format.sh --check
# Warnings are errors in this build (-Wall -Wextra -Wshadow).
scripts/build.sh test
# clang-tidy's bugprone and performance checks over src/ (.clang-tidy).
scripts/tidy.sh
# Without intercept_tls_get_addr: the sanitizer's record of dynamically loaded libraries' TLS
# goes stale once the GL driver has been loaded (one entry pointing nowhere), and the leak
# check at exit then crashed ("Tracer caught signal 11") in processes that had drawn offscreen.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
# The software GL rasterizes on the drawing thread: its raster threads (two per context) were
# what LeakSanitizer had to stop at each process's exit, and on a loaded two-core machine
# that stop-the-world could fail ("does not work under ptrace"), failing a good test.
export LP_NUM_THREADS=${LP_NUM_THREADS:-0}
# libFuzzer over the loaders (bounded; skipped without clang), before the tests so that the
# test runners' summaries close the output.
scripts/fuzz.sh
# Every test runs once: a failure is a failure, never retried.
runner=(ctest --test-dir build/test --output-on-failure -j "$(nproc 2>/dev/null || echo 2)" --timeout 900)
native=0
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
  xvfb-run -a -s "-screen 0 1280x720x24" "${runner[@]}" || native=$?
else
  "${runner[@]}" || native=$?
fi
# Then the page: the wasm build (its libraries once, cached in build/web-deps) played in the
# machine's chromium. FARM_WEB_TESTS=0 leaves it out.
web=0
if [ "${FARM_WEB_TESTS:-1}" != 0 ]; then
  scripts/web-test.sh || web=$?
fi
[ "$native" -eq 0 ] || exit "$native"
exit "$web"
