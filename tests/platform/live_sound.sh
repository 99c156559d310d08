#!/usr/bin/env bash
# The live show with sound, as a viewer hears it. Starts a sound server of its own (PulseAudio
# in user mode with one null sink, in a private directory) and Xvfb, then:
#  1. renders the stretch headless with --wav (the reference);
#  2. runs the same stretch live in a window at --volume 50 while the sink's monitor is recorded
#     and stamped on the show's clock; velmora-sound-check compares the recording with the
#     reference (one clear correlation peak, drift under 1 ms, no silence where the reference
#     sounds, the volume's level, no underrun) and measures each event's picture against the
#     moment its row was heard (looser bounds than the goal: the machine is shared);
#  3. runs the show again and kills the server in the middle: the show says once that it goes
#     on muted on the real clock, its events still come and end the scenes, no thread but the
#     drawing one keeps a core busy, and it exits 0.
# Everything started here is stopped on the way out, on failure too. Skips (77) where a tool is
# missing or the server or Xvfb cannot start.
# For scripts/sound-sync.sh: SOUND_CHECK_KEEP=DIR keeps the recordings and logs there;
# SOUND_CHECK_ANY_LOAD=1 runs on a busy machine too; SOUND_CHECK_OPTIONS adds options to the live run (--audio-latency MS); SOUND_CHECK_MEDIAN_MS
# and SOUND_CHECK_WORST_MS set the bounds of the picture's offsets (33 and 67 ms).
set -u
velmora="$1"
check="$2"
data="$3"
part=Group # eight events in the first 20 s
seconds=20

for tool in pulseaudio pactl parec Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (scripts/bootstrap.sh installs it)"
    exit 77
  fi
done
if [ ! -f "$data/velmora.dat" ] || [ ! -f "$data/velmora.s3m" ]; then
  echo "SKIP: the forged data is not built in $data"
  exit 77
fi

# A machine already running several times more work than it has cores cannot play live sound
# on time, whatever the show does: gaps and late events would say nothing about the show.
cores=$(nproc)
load=$(cut -d' ' -f1 /proc/loadavg)
if [ -z "${SOUND_CHECK_ANY_LOAD:-}" ] && awk -v l="$load" -v c="$cores" 'BEGIN { exit !(l > 3 * c) }'; then
  echo "SKIP: the machine is busy (load $load on $cores cores): live sound cannot be judged"
  exit 77
fi

work=$(mktemp -d)
xvfb_pid="" server_pid="" recorder_pid="" stamper_pid="" show_pid=""
stop_all() {
  for pid in $show_pid $recorder_pid $stamper_pid $server_pid $xvfb_pid; do
    kill "$pid" 2>/dev/null
  done
  wait 2>/dev/null
  if [ -n "${SOUND_CHECK_KEEP:-}" ]; then
    mkdir -p "$SOUND_CHECK_KEEP" && cp -r "$work"/. "$SOUND_CHECK_KEEP"/
  fi
  rm -rf "$work"
}
trap stop_all EXIT
trap 'exit 1' INT TERM

fail() {
  echo "FAIL: $*"
  exit 1
}

# 1. The reference.
"$velmora" --headless --resolution 320 --data "$data" --scene "$part" --quit-after "$seconds" \
  --wav "$work/reference.wav" >"$work/reference.log" 2>&1 || {
  cat "$work/reference.log"
  fail "the headless reference run failed"
}

# The sound server: its own home, runtime and socket; anonymous clients on that socket only.
export HOME="$work/home" XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/home/.config"
export PULSE_RUNTIME_PATH="$work/run/pulse" PULSE_SERVER="unix:$work/run/native"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
start_server() {
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --log-target=stderr \
    --log-level=info \
    -L "module-native-protocol-unix socket=$work/run/native auth-anonymous=1" \
    -L "module-null-sink sink_name=velmora_check rate=44100 channels=2" \
    >>"$work/server.log" 2>&1 &
  server_pid=$!
  for _ in $(seq 50); do
    pactl info >/dev/null 2>&1 && return 0
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
  done
  return 1
}
if ! start_server; then
  echo "SKIP: the PulseAudio server did not start here:"
  tail -n 5 "$work/server.log"
  exit 77
fi
pactl set-default-sink velmora_check

source "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"
if ! xdotool getdisplaygeometry >/dev/null 2>&1; then
  echo "SKIP: Xvfb did not start"
  exit 77
fi
export SDL_AUDIODRIVER=pulseaudio

# Waits up to $1 seconds for the show to end; its status in $show_status.
wait_show() {
  local limit=$(($1 * 10))
  for _ in $(seq "$limit"); do
    kill -0 "$show_pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$show_pid" 2>/dev/null; then
    kill -9 "$show_pid"
    wait "$show_pid" 2>/dev/null
    show_pid=""
    return 1
  fi
  wait "$show_pid"
  show_status=$?
  show_pid=""
}

# 2. The live run, recorded. It plays longer than the reference, so that the reference's whole
# stretch, fade included, lies within what was heard.
mkfifo "$work/sound.fifo"
# The recorder runs at a raised priority where that is allowed (root, as in CI): its stamps
# should be late by as little as the machine allows.
priority=()
nice -n -10 true 2>/dev/null && priority=(nice -n -10)
"${priority[@]}" "$check" stamp "$work/recording.raw" "$work/stamps.txt" <"$work/sound.fifo" &
stamper_pid=$!
"${priority[@]}" parec -d velmora_check.monitor --format=s16le --rate=44100 --channels=2 --latency-msec=5 --raw \
  >"$work/sound.fifo" 2>>"$work/recorder.log" &
recorder_pid=$!
sleep 0.5
started=$(date +%s%N)
VELMORA_TIMING_LOG="$work/timing.log" "$velmora" --window --resolution 320 --data "$data" \
  --scene "$part" --quit-after $((seconds + 3)) --volume 50 ${SOUND_CHECK_OPTIONS:-} \
  >"$work/live.log" 2>&1 &
show_pid=$!
wait_show $((seconds + 60)) || { cat "$work/live.log"; fail "the live run did not end"; }
echo "live run: status $show_status after $((($(date +%s%N) - started) / 1000000)) ms"
cat "$work/live.log"
sleep 0.5
kill "$recorder_pid"
wait "$recorder_pid" "$stamper_pid" 2>/dev/null
recorder_pid="" stamper_pid=""
[ "$show_status" -eq 0 ] || fail "the live run ended with status $show_status"
grep -q "no sound device" "$work/live.log" && fail "the show found no sound device"
failed=""
"$check" compare "$work/reference.wav" "$work/recording.raw" "$work/stamps.txt" \
  "$work/timing.log" --gain 0.125 --median "${SOUND_CHECK_MEDIAN_MS:-33}" \
  --worst "${SOUND_CHECK_WORST_MS:-67}"
compared=$?
[ "$compared" -eq 0 ] || failed="the recording or its timing is not the show's"

# 3. The server goes away in the middle of a run.
# Tunnel3D ends on its event 152 at 12.4 s, eight seconds after the kill.
VELMORA_TIMING_LOG="$work/lost.log" "$velmora" --window --resolution 320 --data "$data" \
  --scene Tunnel3D --quit-after 14 >"$work/lost-run.log" 2>&1 &
show_pid=$!
for _ in $(seq 300); do
  grep -q '^present' "$work/lost.log" 2>/dev/null && break
  sleep 0.1
done
sleep 4
{
  kill -9 "$server_pid"
  wait "$server_pid"
} 2>/dev/null
server_pid=""
killed=$(date +%s%N)
sleep 2
# CPU time of the music's threads (the show's player thread and SDL's audio thread) over three
# seconds: without a device, neither may spin.
music_cpu() {
  local total=0 task
  for task in /proc/"$show_pid"/task/*; do
    case "$(cat "$task/comm" 2>/dev/null)" in
      velmora-music | SDLAudio*) ;;
      *) continue ;;
    esac
    # utime and stime: fields 14 and 15, after the name in parentheses
    set -- $(sed 's/^.*) //' "$task/stat" 2>/dev/null)
    [ $# -ge 13 ] && total=$((total + ${12} + ${13}))
  done
  echo "$total"
}
grep -qx velmora-music /proc/"$show_pid"/task/*/comm || fail "no player thread is running"
before=$(music_cpu)
sleep 3
after=$(music_cpu)
ticks=$(getconf CLK_TCK)
echo "without the server, the music's threads used $((after - before)) of $((3 * ticks)) ticks"
[ $((after - before)) -le $((3 * ticks / 5)) ] || fail "a music thread keeps a core busy"
wait_show 40 || { cat "$work/lost-run.log"; fail "the show did not end without its server"; }
echo "lost-device run: status $show_status, ended $((($(date +%s%N) - killed) / 1000000)) ms after the kill"
cat "$work/lost-run.log"
[ "$show_status" -eq 0 ] || fail "the show ended with status $show_status without its server"
said=$(grep -c "the sound device is gone; the show goes on muted on the real clock" \
  "$work/lost-run.log")
[ "$said" -eq 1 ] || fail "the show said $said times that its device is gone"
grep -q '^lost' "$work/lost.log" || fail "the timing log has no loss"
after_loss=$(sed -n '/^lost/,$p' "$work/lost.log" | grep -c '^sync')
echo "events after the loss: $after_loss"
[ "$after_loss" -ge 1 ] || fail "no event came after the device went away"
after_loss_end=$(sed -n '/^lost/,$p' "$work/lost.log" | grep -c '^sync 152 ')
[ "$after_loss_end" -ge 1 ] || fail "no scene ended on its event after the device went away"
[ -z "$failed" ] || fail "$failed"
echo "PASS"
