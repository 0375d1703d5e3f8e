#!/usr/bin/env bash
# The same loop work in bash and python3, for comparison with bench_run_loop's lines/s.
# Prints iterations per second; multiply by the lines per iteration of the matching Velmo loop.
set -euo pipefail
n=${1:-100000}
t() { local s e; s=$(date +%s%N); "$@" >/dev/null; e=$(date +%s%N); echo $(( (e - s) / 1000000 )); }

ms=$(t bash -c "for ((i=1;i<=$n;i++)); do x=\$i; if (( x % 2 == 0 )); then y=\$x; fi; done")
echo "bash   counter    : $ms ms for $n iterations (5 lines each: $(( n * 5 * 1000 / (ms + 1) )) lines/s)"
ms=$(t bash -c "t=Velmo; for ((i=1;i<=$n;i++)); do s=\"\${t:0:3}-\$i-\${t: -2}\"; l=\${s^^}; done")
echo "bash   text       : $ms ms (3 lines each: $(( n * 3 * 1000 / (ms + 1) )) lines/s)"
ms=$(t bash -c "x=1; for ((i=1;i<=$n;i++)); do x=\$(( (x*3+i)/2-1 )); x=\$(( x % 1000 )); done")
echo "bash   arithmetic : $ms ms (3 lines each: $(( n * 3 * 1000 / (ms + 1) )) lines/s)"

ms=$(t python3 -c "
for i in range(1, $n + 1):
    x = str(i)
    if int(x) % 2 == 0:
        y = x")
echo "python counter    : $ms ms (5 lines each: $(( n * 5 * 1000 / (ms + 1) )) lines/s)"
ms=$(t python3 -c "
t = 'Velmo'
for i in range(1, $n + 1):
    s = t[:3] + '-' + str(i) + '-' + t[-2:]
    l = s.upper()")
echo "python text       : $ms ms (3 lines each: $(( n * 3 * 1000 / (ms + 1) )) lines/s)"
ms=$(t python3 -c "
x = 1.0
for i in range(1, $n + 1):
    x = (x * 3 + i) / 2 - 1
    x = round(x) % 1000")
echo "python arithmetic : $ms ms (3 lines each: $(( n * 3 * 1000 / (ms + 1) )) lines/s)"
