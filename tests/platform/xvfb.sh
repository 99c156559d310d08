# Sourced by the window tests: starts Xvfb on a free-looking display number, waits until it
# answers, and points SDL at it with the dummy sound driver. Sets xvfb_pid; the caller's trap
# kills it. Needs $work for the server's log.
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do
  DISPLAY=$display xdotool getdisplaygeometry >/dev/null 2>&1 && break
  sleep 0.1
done
export DISPLAY=$display SDL_AUDIODRIVER=dummy
unset WAYLAND_DISPLAY SDL_VIDEODRIVER
