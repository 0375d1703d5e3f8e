#!/bin/sh
# Starts (or stops) a private Xvfb with openbox for the X11 tests.
# Usage: xvfb_fixture.sh start|stop STATE_DIR
# Waits up to 30 s for each, so a loaded machine (sanitizer builds) still gets its display.
# start writes STATE_DIR/display (":N") and the process ids; stop ends exactly those processes.
set -u
action="$1"
state="$2"

stop_pid() {
  [ -f "$1" ] || return 0
  pid=$(cat "$1")
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null
    i=0
    while kill -0 "$pid" 2>/dev/null && [ $i -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
    kill -9 "$pid" 2>/dev/null
  fi
  rm -f "$1"
}

case "$action" in
start)
  mkdir -p "$state"
  stop_pid "$state/wm.pid"
  stop_pid "$state/xvfb.pid"
  rm -f "$state/display"
  # The server picks a free display number itself and reports it once it accepts clients, so
  # two test runs on one machine never share (and stop) each other's server. A server that dies
  # while starting (seen rarely on busy machines) gets two more tries.
  for attempt in 1 2 3; do
    rm -f "$state/displayno"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -dpi 96 -nolisten tcp 3>"$state/displayno" >"$state/xvfb.log" 2>&1 &
    echo $! >"$state/xvfb.pid"
    i=0
    while [ $i -lt 300 ] && ! grep -q '[0-9]' "$state/displayno" 2>/dev/null; do
      kill -0 "$(cat "$state/xvfb.pid")" 2>/dev/null || break
      sleep 0.1
      i=$((i + 1))
    done
    n=$(tr -dc '0-9' <"$state/displayno" 2>/dev/null)
    if [ -n "$n" ] && xdpyinfo -display ":$n" >/dev/null 2>&1; then
      echo ":$n" >"$state/display"
      break
    fi
    stop_pid "$state/xvfb.pid"
    echo "Xvfb did not start (try $attempt):" >&2
    cat "$state/xvfb.log" >&2
    sleep 1
  done
  [ -f "$state/display" ] || { echo "no free X display" >&2; exit 1; }
  display=$(cat "$state/display")
  HOME="$state" DISPLAY="$display" openbox --sm-disable >"$state/wm.log" 2>&1 &
  echo $! >"$state/wm.pid"
  i=0
  until DISPLAY="$display" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
    i=$((i + 1))
    [ $i -lt 300 ] || { echo "openbox did not start" >&2; exit 1; }
    sleep 0.1
  done
  echo "X test display $display"
  ;;
stop)
  stop_pid "$state/wm.pid"
  stop_pid "$state/xvfb.pid"
  rm -f "$state/display"
  ;;
*)
  echo "usage: $0 start|stop STATE_DIR" >&2
  exit 2
  ;;
esac
