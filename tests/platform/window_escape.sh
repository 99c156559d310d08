#!/usr/bin/env bash
# The real SDL window path under a virtual X server: the show opens fullscreen, Escape (a real
# key event) fades it out over 1.26 s, and it exits 0. Skips (77) without Xvfb or xdotool.
set -u
velmora="$1"
data="$2"
for tool in Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed"
    exit 77
  fi
done

work=$(mktemp -d)
xvfb_pid=""
show_pid=""
trap 'kill $xvfb_pid $show_pid 2>/dev/null; rm -rf "$work"' EXIT
if [ ! -f "$data/velmora.dat" ] || [ ! -f "$data/velmora.s3m" ]; then
  echo "SKIP: the forged data is not built in $data"
  exit 77
fi
source "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"
"$velmora" --resolution 320 --mute --data "$data" >"$work/out.log" 2>&1 &
show_pid=$!

for _ in $(seq 100); do
  xdotool search --onlyvisible --name '^Velmora$' >/dev/null 2>&1 && break
  sleep 0.1
done
sleep 1
kill -0 "$show_pid" 2>/dev/null || { echo "the show ended early:"; cat "$work/out.log"; exit 1; }

# Alive and not yet a zombie waiting to be reaped.
alive() {
  local state
  state=$(ps -o stat= -p "$show_pid" 2>/dev/null) || return 1
  [ -n "$state" ] && [ "${state:0:1}" != Z ]
}

start=$(date +%s%N)
window=$(xdotool search --onlyvisible --name '^Velmora$' | head -n 1)
xdotool mousemove --window "$window" 20 20 2>/dev/null
xdotool windowfocus "$window" 2>/dev/null
# A key can be lost while the window is still taking focus (there is no window manager), so
# Escape is pressed again every two seconds until the show has gone; more presses change
# nothing once the fade-out runs.
for attempt in 1 2 3 4 5; do
  if [ "$attempt" -eq 1 ]; then
    xdotool key --window "$window" Escape 2>/dev/null
  else
    xdotool key Escape 2>/dev/null
  fi
  for _ in $(seq 20); do
    alive || break 2
    sleep 0.1
  done
done
if alive; then
  echo "the show did not end after Escape"
  exit 1
fi
wait $show_pid
status=$?
elapsed_ms=$(( ($(date +%s%N) - start) / 1000000 ))
echo "exit status $status, ended ${elapsed_ms} ms after Escape"
cat "$work/out.log"
[ "$status" -eq 0 ] || exit 1
# The fade-out takes 1.26 s; allow for a slow machine but not for an instant exit.
[ "$elapsed_ms" -ge 1200 ] || { echo "ended before the fade-out could run"; exit 1; }
