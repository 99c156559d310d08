#!/usr/bin/env bash
# Records the regression frames anew: builds the tests and the data, runs the show headless and
# writes the hash of every moment of tests/show/regression_frames.txt into it, printing the
# moments that changed. Only for a change of frames that is meant (a scene built or changed on
# purpose, a new moment added); review the list, then commit the table with the change.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELMORA_BUILD_DIR:-$root/build}"
cmake --build "$build" -j"$(nproc)" --target velmora_tests data
VELMORA_RECORD_FRAMES=1 "$build/tests/velmora_tests" --gtest_filter='RegressionFrames.*' \
    --gtest_brief=1 | grep '^changed:' || echo "no moment changed"
