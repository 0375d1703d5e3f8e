#!/bin/sh
# Start-up time of VelmoRun on a one-line script, in console mode and with an offscreen
# display, next to python3 and bash doing nothing; and a one-line JavaScript script, which
# loads the JavaScript plugin with Qt Qml on top. Prints milliseconds per run.
# Usage: bench/startup.sh [build-dir] [runs]
set -eu
build=${1:-build}
runs=${2:-50}
run="$build/bin/VelmoRun"
[ -x "$run" ] || { echo "no $run (build VelmoRun first)" >&2; exit 1; }

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# One "Setze" line: the script runs to its end and the program exits with status 0.
printf '^Start\r\n\2601.2\r\n22\ta=1\r\n' > "$dir/eins.VLM"
printf '^Start\r\n\2601.2\r\n53\t||Var("a", 1)|J\r\n' > "$dir/js.VLM"

now_ms() { date +%s%N | cut -c1-13; }

measure() {
    label=$1; shift
    "$@" >/dev/null 2>&1 || { echo "$label: failed (status $?)" >&2; return; }
    start=$(now_ms)
    i=0
    while [ "$i" -lt "$runs" ]; do
        "$@" >/dev/null 2>&1 </dev/null || true
        i=$((i + 1))
    done
    end=$(now_ms)
    awk -v l="$label" -v t="$((end - start))" -v n="$runs" 'BEGIN { printf "%-34s %7.1f ms\n", l, t / n }'
}

echo "$runs runs each"
measure "VelmoRun, console" env VELMO_CONSOLE=1 "$run" "$dir/eins.VLM"
measure "VelmoRun, offscreen display" env -u VELMO_CONSOLE DISPLAY=:velmo-none QT_QPA_PLATFORM=offscreen "$run" "$dir/eins.VLM"
measure "VelmoRun, console, JavaScript" env VELMO_CONSOLE=1 "$run" "$dir/js.VLM"
measure "/usr/bin/python3 -c pass" /usr/bin/python3 -c pass
measure "/bin/bash -c true" /bin/bash -c true
