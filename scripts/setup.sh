#!/usr/bin/env bash
# Installs the Debian 12 packages one use of the project needs:
#   scripts/setup.sh play   the game's build and run (scripts/play.sh)
#   scripts/setup.sh web    that and the web page's build (scripts/play.sh --web)
#   scripts/setup.sh [test] everything: also the test, fuzz, lint and bench tools, Xvfb and
#                           the browser the web tests drive (scripts/test.sh)
# Idempotent: packages already present are skipped and nothing runs when all are there.
# Works as root or through sudo.
set -euo pipefail

use=${1:-test}
play=(
  build-essential cmake ninja-build pkg-config git
  libsdl2-dev libepoxy-dev libegl-dev libgl-dev libgl1-mesa-dri libegl-mesa0
  libbullet-dev libsqlite3-dev nlohmann-json3-dev libglm-dev libstb-dev
  fonts-dejavu-core
)
# The web build (scripts/build.sh web): emscripten, the tools that unpack Debian's sources of
# SDL2, Bullet and SQLite (tclsh makes SQLite's one-file source), the icons' PNGs, and the
# local server of scripts/play.sh --web.
web=(emscripten dpkg-dev tcl librsvg2-bin python3)
developer=(
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth
  clang libclang-rt-14-dev clang-tidy clang-format
  chromium
)
case "$use" in
  play) packages=("${play[@]}") ;;
  web) packages=("${play[@]}" "${web[@]}") ;;
  test) packages=("${play[@]}" "${web[@]}" "${developer[@]}") ;;
  *) echo "setup: the use is play, web or test, not $use" >&2; exit 2 ;;
esac

# `apt-get source` (the web build) needs a deb-src line; one for the release's own archive if
# none is there.
src_list=/etc/apt/sources.list.d/farm-src.sources
need_src=0
if [ "$use" != play ] && ! grep -Eqs '^[[:space:]]*(deb-src[[:space:]]|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/*; then
  need_src=1
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

# npm installs the browser tests' pinned runner; a node from elsewhere may bring its own.
if [ "$use" = test ] && ! command -v npm >/dev/null 2>&1 && ! dpkg-query -W -f='${Status}' npm 2>/dev/null | grep -q "install ok installed"; then
  missing+=(npm)
fi

if [ ${#missing[@]} -eq 0 ] && [ $need_src -eq 0 ]; then
  echo "setup: all ${#packages[@]} packages present"
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null 2>&1 || { echo "setup: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo_cmd=(sudo)
fi

export DEBIAN_FRONTEND=noninteractive
if [ $need_src -eq 1 ]; then
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
  echo "setup: adding the source archive ($src_list)"
  printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: %s %s-updates\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
    "$codename" "$codename" | "${sudo_cmd[@]}" tee "$src_list" >/dev/null
fi
"${sudo_cmd[@]}" apt-get update -q
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
