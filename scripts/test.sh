#!/usr/bin/env bash
# Builds what is missing or out of date, then runs every test.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/build.sh"
# The page for the browser test (BrowserShow).
VELMORA_BUILD_DIR="${VELMORA_BUILD_DIR:-$root/build}" "$root/scripts/web.sh"
build="${VELMORA_BUILD_DIR:-$root/build}"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
