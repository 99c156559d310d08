#!/usr/bin/env bash
# While the start-up question is open (a real message box under a virtual X server), Ctrl+C
# (SIGINT) and SIGTERM sent to the show alone end it within a moment, and the box with it: no
# process of the question outlives the show. Skips (77) without Xvfb or xdotool.
set -u
set -m # background jobs keep SIGINT as a terminal's Ctrl+C would deliver it
velmora="$1"
data="$2"
for tool in Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed"
    exit 77
  fi
done
if [ ! -f "$data/velmora.dat" ] || [ ! -f "$data/velmora.s3m" ]; then
  echo "SKIP: the forged data is not built in $data"
  exit 77
fi

work=$(mktemp -d)
xvfb_pid=""
show_pid=""
trap 'kill $xvfb_pid 2>/dev/null; [ -n "$show_pid" ] && kill -KILL $show_pid 2>/dev/null; rm -rf "$work"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"

# SDL asks zenity for the box where it can (a process of its own). A stand-in that only waits
# plays it here, on any machine: it must go with the show.
mkdir -p "$work/bin"
printf '#!/bin/sh\nexec sleep 60\n' >"$work/bin/zenity"
chmod +x "$work/bin/zenity"
export PATH="$work/bin:$PATH"

running() { # alive and not a zombie waiting to be reaped
  local state
  state=$(ps -o stat= -p "$1" 2>/dev/null) || return 1
  [ -n "$state" ] && [ "${state:0:1}" != Z ]
}

alive() { running "$show_pid"; }

for signal in INT TERM; do
  "$velmora" --mute --data "$data" >"$work/out.log" 2>&1 &
  show_pid=$!
  # The box is up at once (nothing is loaded before the question); xdotool cannot name it.
  sleep 2
  if ! alive; then
    echo "the show ended before the question was answered:"
    cat "$work/out.log"
    exit 1
  fi
  # The box may be a process of its own (zenity): it must go with the show.
  children=$(pgrep -P "$show_pid" | tr '\n' ' ')
  kill -"$signal" "$show_pid"
  for _ in $(seq 30); do
    alive || break
    sleep 0.1
  done
  if alive; then
    echo "SIG$signal did not end the show while the question was open"
    exit 1
  fi
  wait "$show_pid" 2>/dev/null
  sleep 0.3
  for child in $children; do
    if running "$child"; then
      echo "SIG$signal left the question's process $child behind: $(ps -o args= -p "$child")"
      kill -KILL "$child" 2>/dev/null
      exit 1
    fi
  done
  echo "SIG$signal ended the show at the question (its own processes: ${children:-none}), and the box with it"
  show_pid=""
done
