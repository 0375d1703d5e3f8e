#!/usr/bin/env bash
# "Datei kopieren" next to cp: one large file and a tree of 10,000 small files, copied by a
# script run through VelmoRun in console mode and by cp in the same run. Source data is read
# into the page cache before every try; Velmo and cp take turns, five times each unless told
# otherwise, and the best time of each counts. Velmo fills a folder it makes out of sight
# (StagedFolder): the tree goes that way, the large file into an existing folder.
# Usage: bench/file_copy.sh [VelmoRun]   (default build/bin/VelmoRun; VELMO_BENCH_MB=256 for less
# disk; VELMO_BENCH_TRIES=15 for more tries on a busy machine)
set -euo pipefail
cd "$(dirname "$0")/.."
run=$(realpath "${1:-build/bin/VelmoRun}")
work=$(mktemp -d "${TMPDIR:-/tmp}/velmo-bench-copy.XXXXXX")
trap 'rm -rf "$work"' EXIT

mb=${VELMO_BENCH_MB:-1024}
tries=${VELMO_BENCH_TRIES:-5}
avail=$(df --output=avail -m "$work" | tail -1)
if (( avail < mb * 3 + 512 )); then
  mb=256
  echo "disk short ($avail MB free): the large file is 256 MB"
fi

head -c "${mb}M" /dev/urandom > "$work/big.bin"
mkdir -p "$work/tree"
for d in $(seq -w 0 99); do
  mkdir -p "$work/tree/d$d"
  for f in $(seq -w 0 99); do printf '%*s' $(( (10#$f % 4 + 1) * 1024 )) "$d$f" > "$work/tree/d$d/f$f.txt"; done
done
/bin/cat "$work/big.bin" > /dev/null
/usr/bin/find "$work/tree" -type f -exec /bin/cat {} + > /dev/null

# A script of one "Datei kopieren" line: sources | target | options.
script() { printf '^Bench\r\n\xb01.2\r\n12\t%s|%s|%s\r\n' "$1" "$2" "$3" > "$4"; }
script "$work/big.bin" "$work/out-velmo/" "" "$work/big.vlm"
script "$work/tree/" "$work/out-velmo/tree" "R" "$work/tree.vlm"
printf '^Bench\r\n\xb01.2\r\n1\tleer\r\n' > "$work/empty.vlm"

ms() { local s e; s=$(date +%s%N); "$@" > /dev/null; e=$(date +%s%N); echo $(( (e - s) / 1000000 )); }
# Before each try: a clean target, no dirty pages left, and the source read into the page cache
# again (other work on the machine may have pushed it out).
fresh() {
  rm -rf "$work/out-velmo" "$work/out-cp"; mkdir -p "$work/out-velmo" "$work/out-cp"; sync
  if [ "$1" = big ]; then cat "$work/big.bin" > /dev/null; else tar -cf - -C "$work" tree > /dev/null; fi
}
# Best of the tries, Velmo and cp taking turns (each goes first every other time).
pair() { # big|tree velmo-script cp-args...
  local kind=$1 script=$2 bv=999999 bc=999999 t i
  shift 2
  for i in $(seq "$tries"); do
    if (( i % 2 )); then
      fresh "$kind"; t=$(ms "$run" "$script"); (( t < bv )) && bv=$t
      fresh "$kind"; t=$(ms /usr/bin/cp "$@"); (( t < bc )) && bc=$t
    else
      fresh "$kind"; t=$(ms /usr/bin/cp "$@"); (( t < bc )) && bc=$t
      fresh "$kind"; t=$(ms "$run" "$script"); (( t < bv )) && bv=$t
    fi
  done
  echo "$bv $bc"
}
export VELMO_CONSOLE=1

start=999999
for _ in 1 2 3; do t=$(ms "$run" "$work/empty.vlm"); (( t < start )) && start=$t; done
read -r v_big c_big < <(pair big "$work/big.vlm" "$work/big.bin" "$work/out-cp/")
read -r v_tree c_tree < <(pair tree "$work/tree.vlm" -r "$work/tree" "$work/out-cp/tree")
# cp keeping modification times too, as the Velmo copy does.
read -r _ c_treep < <(pair tree "$work/empty.vlm" -r --preserve=timestamps "$work/tree" "$work/out-cp/tree")

# The copies are complete.
rm -rf "$work/out-velmo" "$work/out-cp"; mkdir -p "$work/out-velmo"
"$run" "$work/tree.vlm"; "$run" "$work/big.vlm"
diff -r "$work/tree" "$work/out-velmo/tree" > /dev/null && cmp -s "$work/big.bin" "$work/out-velmo/big.bin" \
  || { echo "copies differ"; exit 1; }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
echo "VelmoRun start and end (empty script): $start ms"
echo "one file of $mb MB:   Velmo $v_big ms, /usr/bin/cp $c_big ms, ratio $(ratio "$v_big" "$c_big")"
echo "10,000 small files:  Velmo $v_tree ms, /usr/bin/cp -r $c_tree ms, ratio $(ratio "$v_tree" "$c_tree")"
echo "                     /usr/bin/cp -r --preserve=timestamps $c_treep ms, ratio $(ratio "$v_tree" "$c_treep")"
echo "without start-up:    large $(ratio $((v_big - start)) "$c_big"), tree $(ratio $((v_tree - start)) "$c_tree")"
