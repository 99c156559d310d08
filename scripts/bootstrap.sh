#!/usr/bin/env bash
# Installs the Debian packages a purpose needs, when they are missing. Safe to run again.
#
#   scripts/bootstrap.sh --for show      building and running the show (scripts/show.sh)
#   scripts/bootstrap.sh --for web       the show's web page (scripts/web.sh): adds Emscripten
#   scripts/bootstrap.sh --for package   the Debian package (scripts/package.sh)
#   scripts/bootstrap.sh --for test      every test (scripts/test.sh): all of the above, the
#                                        test libraries and tools, Chromium and lintian
#
# Without --for it installs what the tests need, as it always did.
set -euo pipefail

purpose=test
case "${1:-}" in
  --for) purpose="${2:-}" ;;
  "") ;;
  *) echo "usage: scripts/bootstrap.sh [--for show|web|package|test]" >&2; exit 2 ;;
esac

# One list per purpose; a purpose installs its own list and the lists it builds on.
show_packages=(
  build-essential cmake pkg-config
  libsdl2-dev libpng-dev libgif-dev libopenmpt-dev
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libswresample-dev
)
web_packages=(
  emscripten nodejs
)
package_packages=(
  dpkg-dev librsvg2-bin
)
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool procps sox
  pulseaudio pulseaudio-utils
  chromium
  lintian desktop-file-utils appstream
)

case "$purpose" in
  show) packages=("${show_packages[@]}") ;;
  web) packages=("${show_packages[@]}" "${web_packages[@]}") ;;
  package) packages=("${show_packages[@]}" "${package_packages[@]}") ;;
  test) packages=("${show_packages[@]}" "${web_packages[@]}" "${package_packages[@]}"
                  "${test_packages[@]}") ;;
  *) echo "scripts/bootstrap.sh: unknown purpose: $purpose (show, web, package or test)" >&2
     exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

# The web build and its browser test run npm; a Node.js from elsewhere may bring its own.
if [ "$purpose" = web ] || [ "$purpose" = test ]; then
  if ! command -v npm >/dev/null 2>&1; then missing+=(npm); fi
fi

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
