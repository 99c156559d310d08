#!/usr/bin/env bash
# Builds what is missing or out of date, then starts the show. Extra arguments go to velmora
# (try --help).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/build.sh" --for show
build="${VELMORA_BUILD_DIR:-$root/build}"
exec "$build/src/velmora" --data "$build/data" "$@"
