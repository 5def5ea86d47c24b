#!/usr/bin/env bash
# Installs the built game into a temporary prefix and plays level 0 with the installed farm
# from another folder; then damages the installed build order to show that the installed
# farm reads its own data, not the source tree's.
set -euo pipefail
build_dir=$1
prefix=$(mktemp -d)
elsewhere=$(mktemp -d)
trap 'rm -rf "$prefix" "$elsewhere"' EXIT
cmake --install "$build_dir" --prefix "$prefix" >/dev/null
for f in bin/farm share/farm/assets/scenes/build.json share/farm/assets/templates/tractor_red.json \
         share/applications/farm.desktop share/icons/hicolor/scalable/apps/farm.svg; do
  [ -e "$prefix/$f" ] || { echo "install: $f is missing"; exit 1; }
done
grep -q '^Exec=farm$' "$prefix/share/applications/farm.desktop"
cd "$elsewhere"
out=$("$prefix/bin/farm" --headless --autoplay --level 0 --data-dir "$elsewhere/data")
echo "$out"
grep -q 'level 0: completed' <<<"$out" || { echo "install: the installed farm did not complete level 0"; exit 1; }
echo '{' > "$prefix/share/farm/assets/scenes/build.json"
if "$prefix/bin/farm" --check-scenes >"$elsewhere/check.log" 2>&1; then
  echo "install: a damaged installed build order went unnoticed (the source tree was read)"; exit 1
fi
grep -q "$prefix/share/farm/assets/scenes/build.json" "$elsewhere/check.log" || { cat "$elsewhere/check.log"; exit 1; }
echo "install: ok"
