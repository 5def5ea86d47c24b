#!/usr/bin/env bash
# Formats the C++ sources by .clang-format; with --check, changes nothing and fails naming each
# file that is not formatted. Skips, with a note, where clang-format is missing outside CI
# (scripts/setup.sh installs it).
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null 2>&1; then
  if [ -n "${CI:-}" ]; then
    echo "format: clang-format is missing on CI (scripts/setup.sh installs it)" >&2
    exit 1
  fi
  echo "format: clang-format is not installed; skipped"
  exit 0
fi
mapfile -t files < <(find src tests bench fuzz -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
if [ "${1:-}" = "--check" ]; then
  if ! clang-format --dry-run --Werror "${files[@]}" 2>/dev/null; then
    for f in "${files[@]}"; do
      clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || echo "format: $f is not formatted" >&2
    done
    echo "format: run scripts/format.sh to format them" >&2
    exit 1
  fi
  echo "format: ${#files[@]} files are formatted"
else
  clang-format -i "${files[@]}"
fi
