#!/usr/bin/env bash
# Records the whole show with --record and prints how much faster than real time it went (the
# show time over the wall time), the processor time it took and the peak memory of the run.
# The goals on two idle cores: at least 2x real time at 960x720 (the 320x200 mode) and at least
# 4x at 640x480, both at 60 fps, within 200 MB. On a busy machine the processor time says more:
# two cores give at most 2 s of it per second of wall time.
#
#   bench/record.sh [320|640] [OPTION]...   (default 320; options go to velmora, such as
#                                            --quit-after 60 or --record-size 1440x1080)
#
# The video goes to a temporary .mp4, removed afterwards. VELMORA_BUILD_DIR chooses the build
# (default ./build); the data is that build's data/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELMORA_BUILD_DIR:-$root/build}"
mode="${1:-320}"
shift || true
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

start=$(date +%s.%N)
"$build/src/velmora" --data "$build/data" --resolution "$mode" --record "$scratch/show.mp4" \
  "$@" >"$scratch/log" &
pid=$!
# The kernel keeps the resident set's high-water mark and the processor time: read them until
# the run ends (the last reading is at most 0.2 s old).
peak=0
ticks=0
while kill -0 "$pid" 2>/dev/null; do
  hwm=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
  [ -n "$hwm" ] && [ "$hwm" -gt "$peak" ] && peak=$hwm
  used=$(awk '{print $14 + $15}' "/proc/$pid/stat" 2>/dev/null || true)
  [ -n "$used" ] && ticks=$used
  sleep 0.2
done
wait "$pid"
end=$(date +%s.%N)
cat "$scratch/log"
# "velmora: recorded FILE (WxH, N fps): M:SS of show, ..."
show=$(sed -n 's/.*: \([0-9]*\):\([0-9][0-9]\) of show.*/\1 \2/p' "$scratch/log" |
  awk '{print $1 * 60 + $2}')
awk -v show="$show" -v start="$start" -v end="$end" -v peak="$peak" -v mode="$mode" \
    -v cpu="$ticks" -v hz="$(getconf CLK_TCK)" 'BEGIN {
  wall = end - start
  printf "record %s mode: %.0f s of show in %.1f s: %.2fx real time; processor %.1f s " \
         "(%.2f s per second of show); peak memory %.0f MB\n",
         mode, show, wall, show / wall, cpu / hz, cpu / hz / show, peak / 1024
}'
