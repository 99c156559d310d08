#!/usr/bin/env bash
# Installs what is missing, configures and builds into ./build, including the data.
#
#   scripts/build.sh               everything: the show, its data, the tools, tests, benchmarks
#   scripts/build.sh --for show    only the show and its data, with only the packages they need
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
purpose=test
case "${1:-}" in
  --for) purpose="${2:-}" ;;
  "") ;;
  *) echo "usage: scripts/build.sh [--for show|test]" >&2; exit 2 ;;
esac
"$root/scripts/bootstrap.sh" --for "$purpose"
build="${VELMORA_BUILD_DIR:-$root/build}"
# Under CI (CI=true, as CI services set it) warnings are errors; elsewhere the cached choice
# stands.
flags=()
[ "${CI:-}" = true ] && flags+=(-DVELMORA_WERROR=ON)
targets=()
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
if [ "$purpose" = show ]; then
  # The tests and benchmarks are configured only where their libraries are (the test
  # command installs them); the show and its data are all that is built.
  { installed libgtest-dev && installed libgmock-dev; } || flags+=(-DVELMORA_TESTS=OFF)
  installed libbenchmark-dev || flags+=(-DVELMORA_BENCH=OFF)
  targets=(--target velmora data)
else
  flags+=(-DVELMORA_TESTS=ON -DVELMORA_BENCH=ON)
fi
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE="${VELMORA_BUILD_TYPE:-Release}" "${flags[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)" "${targets[@]}"
