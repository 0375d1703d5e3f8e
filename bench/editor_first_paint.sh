#!/bin/sh
# VelmoEdit from start to its window shown on a private Xvfb (a small script, no chooser).
# Prints milliseconds per start. Usage: bench/editor_first_paint.sh [build-dir] [runs]
set -eu
# A session bus as on a desktop: without one every start spawns dbus-launch.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && command -v dbus-run-session >/dev/null; then
    exec dbus-run-session -- "$0" "$@"
fi
build=$(cd "${1:-build}" && pwd)
runs=${2:-10}
[ -x "$build/bin/VelmoEdit" ] || { echo "no $build/bin/VelmoEdit (build VelmoEdit first)" >&2; exit 1; }

dir=$(mktemp -d)
xvfb=""
wm=""
cleanup() {
    [ -n "$wm" ] && kill "$wm" 2>/dev/null || true
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$dir"
}
trap cleanup EXIT
# A copy, so an editor already running elsewhere is not "another instance" of it.
cp "$build/bin/VelmoEdit" "$dir/VelmoEdit"
printf '^Start\r\n\2601.2\r\n3\tHallo|I0\r\n' > "$dir/eins.VLM"
mkdir -p "$dir/config" "$dir/data"

Xvfb -displayfd 3 -screen 0 1280x1024x24 -dpi 96 -nolisten tcp 3>"$dir/displayno" 2>/dev/null &
xvfb=$!
i=0
while ! grep -q '[0-9]' "$dir/displayno" 2>/dev/null && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
export DISPLAY=":$(tr -dc '0-9' <"$dir/displayno")"
export XDG_CONFIG_HOME="$dir/config" XDG_DATA_HOME="$dir/data"
# A window manager as on a desktop (without one, mapping the window is not the same path).
if command -v openbox >/dev/null; then
    openbox >/dev/null 2>&1 &
    wm=$!
    sleep 0.5
fi

now_ms() { date +%s%N | cut -c1-13; }
total=0
n=0
best=""
while [ "$n" -lt "$runs" ]; do
    start=$(now_ms)
    "$dir/VelmoEdit" "$dir/eins.VLM" /E >/dev/null 2>&1 &
    pid=$!
    # xdotool's own --sync waits in half-second steps: too coarse here.
    tries=0
    until xdotool search --onlyvisible --name '^Velmo 2\.0$' >/dev/null 2>&1; do
        tries=$((tries + 1))
        [ "$tries" -lt 1000 ] || { echo "no window after 10 s" >&2; kill "$pid"; exit 1; }
        sleep 0.01
    done
    end=$(now_ms)
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    total=$((total + end - start))
    if [ -z "$best" ] || [ $((end - start)) -lt "$best" ]; then best=$((end - start)); fi
    n=$((n + 1))
done
awk -v t="$total" -v n="$runs" -v b="$best" \
    'BEGIN { printf "VelmoEdit start to shown window: %.1f ms on average, %d ms at best\n", t / n, b }'
