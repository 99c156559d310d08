#!/usr/bin/env bash
# Installs what is missing, configures and builds everything into ./build, including the data.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/bootstrap.sh"
build="${VELMORA_BUILD_DIR:-$root/build}"
# Under CI (CI=true, as CI services set it) warnings are errors; elsewhere the cached choice
# stands.
werror=()
[ "${CI:-}" = true ] && werror=(-DVELMORA_WERROR=ON)
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE="${VELMORA_BUILD_TYPE:-Release}" "${werror[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)"
