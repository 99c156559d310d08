#!/usr/bin/env bash
# Measures picture against sound on a live run, as the LiveSound test does, with the goal's
# bounds: the median offset of an event's picture from the moment its row is heard within one
# frame (16.7 ms), the worst within two (33 ms). A PulseAudio server with a null sink of its own
# plays the show; its monitor is recorded and lined up with the --wav rendering.
#
#   scripts/sound-sync.sh [--audio-latency MS] [--keep DIR]
#
# prints every event's offset ("picture_ms": + is a picture after its sound; "released_ms": when
# the show released the event) and the median and worst. A picture that comes late by about the
# same amount at every event is what --audio-latency tunes: lower it by the median (or raise it
# when the median is below zero).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELMORA_BUILD_DIR:-$root/build}"
options=""
while [ $# -gt 0 ]; do
  case "$1" in
    --audio-latency) options="--audio-latency $2"; shift 2 ;;
    --keep) export SOUND_CHECK_KEEP="$2"; shift 2 ;;
    *) echo "usage: $0 [--audio-latency MS] [--keep DIR]" >&2; exit 2 ;;
  esac
done
"$root/scripts/build.sh" >/dev/null
SOUND_CHECK_OPTIONS="$options" SOUND_CHECK_MEDIAN_MS=16.7 SOUND_CHECK_WORST_MS=33 \
  "$root/tests/platform/live_sound.sh" "$build/src/velmora" "$build/tests/velmora-sound-check" \
  "$build/data"
