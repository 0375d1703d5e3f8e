#!/usr/bin/env bash
# "Datei suchen" next to find over a tree of 100,000 files (1,111 folders): a pattern that matches
# nothing (the whole tree is walked), and a pattern with a label called for each of its 10,000
# matches next to find | wc -l. The tree is walked once beforehand, so both read cached folders;
# Velmo and find take turns, five times each, and the best time of each counts.
# Usage: bench/file_search.sh [VelmoRun]   (default build/bin/VelmoRun)
set -euo pipefail
cd "$(dirname "$0")/.."
run=$(realpath "${1:-build/bin/VelmoRun}")
work=$(mktemp -d "${TMPDIR:-/tmp}/velmo-bench-search.XXXXXX")
trap 'rm -rf "$work"' EXIT

for a in 0 1 2 3 4 5 6 7 8 9; do
  for b in 0 1 2 3 4 5 6 7 8 9; do
    for c in 0 1 2 3 4 5 6 7 8 9; do
      d="$work/tree/a$a/b$b/c$c"
      mkdir -p "$d"
      (cd "$d" && touch f{00..99}.txt)
    done
  done
done
find "$work/tree" > /dev/null

printf '^Bench\r\n\xb01.2\r\n35\tF=%s|\r\n' "$work/tree/nichts.xyz" > "$work/none.vlm"
printf '^Bench\r\n\xb01.2\r\n35\tF=%s|L'"'"'Treffer'"'"'\r\n6\tEnde\r\n19\tTreffer\r\n22\tN=[Rechne [N]+1]\r\n45\t\r\n19\tEnde\r\n8\t%s|[N]|L\r\n' \
  "$work/tree/*7.txt" "$work/count.txt" > "$work/label.vlm"
printf '^Bench\r\n\xb01.2\r\n1\tleer\r\n' > "$work/empty.vlm"

ms() { local s e; s=$(date +%s%N); "$@" > /dev/null; e=$(date +%s%N); echo $(( (e - s) / 1000000 )); }
export VELMO_CONSOLE=1
best_pair() { # velmo-script find-command...
  local script=$1 bv=999999 bf=999999 t
  shift
  for _ in 1 2 3 4 5; do
    t=$(ms "$run" "$script"); (( t < bv )) && bv=$t
    t=$(ms /bin/bash -c "$*"); (( t < bf )) && bf=$t
  done
  echo "$bv $bf"
}
start=999999
for _ in 1 2 3; do t=$(ms "$run" "$work/empty.vlm"); (( t < start )) && start=$t; done
read -r v_none f_none < <(best_pair "$work/none.vlm" "/usr/bin/find '$work/tree' -iname 'nichts.xyz'")
read -r v_label f_label < <(best_pair "$work/label.vlm" "/usr/bin/find '$work/tree' -iname '*7.txt' | /usr/bin/wc -l")

# The label saw every match.
"$run" "$work/label.vlm"
[ "$(tr -d '\r\n' < "$work/count.txt")" = "$(find "$work/tree" -iname '*7.txt' | wc -l)" ] || { echo "match counts differ"; exit 1; }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
echo "VelmoRun start and end (empty script): $start ms"
echo "no match, whole tree:      Velmo $v_none ms, find $f_none ms, ratio $(ratio "$v_none" "$f_none")"
echo "label per match (10,000):  Velmo $v_label ms, find | wc -l $f_label ms, ratio $(ratio "$v_label" "$f_label")"
echo "without start-up:          no match $(ratio $((v_none - start)) "$f_none"), label $(ratio $((v_label - start)) "$f_label")"
