#!/usr/bin/env bash
# Installs what is missing, configures and builds everything into ./build, including the data.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/bootstrap.sh"
build="${VELMORA_BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE="${VELMORA_BUILD_TYPE:-Release}" >/dev/null
cmake --build "$build" -j"$(nproc)"
