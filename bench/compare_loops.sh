#!/usr/bin/env bash
# The three loop scripts of bench_run_loop run by VelmoRun (console mode), next to the same work
# as a bash loop and a python3 loop, in the same run. Each figure is the best of three runs and
# includes the program's start, so all three are measured alike.
# Usage: bench/compare_loops.sh [iterations] [VelmoRun]   (defaults: 200000, build/bin/VelmoRun)
set -euo pipefail
cd "$(dirname "$0")/.."
n=${1:-200000}
run=$(realpath "${2:-build/bin/VelmoRun}")
work=$(mktemp -d "${TMPDIR:-/tmp}/velmo-bench-loops.XXXXXX")
trap 'rm -rf "$work"' EXIT
export VELMO_CONSOLE=1

# Scripts are Windows-1252 with CR LF: "\xb0" is the degree sign (remainder operator).
script() { local f=$1; shift; { printf '^Bench\r\n\xb01.2\r\n'; printf '%b\r\n' "$@"; } > "$work/$f"; }
script counter.vlm "33\t|Z'I'S'1'E'$n'" "22\tX=[I]" "29\t[X]\xb02=0|" "22\tY=[X]" "18\t" "34\t"
script text.vlm "22\tT=Velmo" "33\t|Z'I'S'1'E'$n'" "22\tS=[Links 3,[T]]-[I]-[Rechts 2,[T]]" "22\tL=[S]|U" "34\t"
script arith.vlm "22\tX=1" "33\t|Z'I'S'1'E'$n'" "22\tX=[Rechne ([X]*3+[I])/2-1]" "22\tX=[Rechne [X]\xb01000]" "34\t"

best() { # command... -> best wall time of three runs in ms
  local b=999999999 s e t
  for _ in 1 2 3; do
    s=$(date +%s%N); "$@" > /dev/null; e=$(date +%s%N); t=$(( (e - s) / 1000000 ))
    (( t < b )) && b=$t
  done
  echo "$b"
}
rate() { echo $(( n * $2 * 1000 / ($1 + 1) )); } # ms lines-per-iteration -> lines/s

declare -A ms
ms[velmo,counter]=$(best "$run" "$work/counter.vlm")
ms[velmo,text]=$(best "$run" "$work/text.vlm")
ms[velmo,arith]=$(best "$run" "$work/arith.vlm")
ms[bash,counter]=$(best /bin/bash -c "for ((i=1;i<=$n;i++)); do x=\$i; if (( x % 2 == 0 )); then y=\$x; fi; done")
ms[bash,text]=$(best /bin/bash -c "t=Velmo; for ((i=1;i<=$n;i++)); do s=\"\${t:0:3}-\$i-\${t: -2}\"; l=\${s^^}; done")
ms[bash,arith]=$(best /bin/bash -c "x=1; for ((i=1;i<=$n;i++)); do x=\$(( (x*3+i)/2-1 )); x=\$(( x % 1000 )); done")
ms[py,counter]=$(best /usr/bin/python3 -c "
for i in range(1, $n + 1):
    x = str(i)
    if int(x) % 2 == 0:
        y = x")
ms[py,text]=$(best /usr/bin/python3 -c "
t = 'Velmo'
for i in range(1, $n + 1):
    s = t[:3] + '-' + str(i) + '-' + t[-2:]
    l = s.upper()")
ms[py,arith]=$(best /usr/bin/python3 -c "
x = 1.0
for i in range(1, $n + 1):
    x = (x * 3 + i) / 2 - 1
    x = round(x) % 1000")

# Lines per iteration as the Velmo loops count them (the loop's own lines included).
declare -A per=([counter]=5 [text]=3 [arith]=3)
echo "yardsticks: $(/bin/bash --version | head -1); $(/usr/bin/python3 --version); Velmo: $run"
printf '%-11s %22s %22s %22s\n' "" "Velmo" "bash" "python3"
for k in counter text arith; do
  printf '%-11s' "$k"
  for l in velmo bash py; do
    printf ' %8s ms %9s l/s' "${ms[$l,$k]}" "$(rate "${ms[$l,$k]}" "${per[$k]}")"
  done
  printf '\n'
done
echo "($n iterations; lines/s = iterations x lines per iteration of the Velmo loop / wall time)"
