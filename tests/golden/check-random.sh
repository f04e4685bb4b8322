#!/usr/bin/env bash
# Solves the instances listed in random.txt beside this script, each written
# anew by randinst or sparse_instance with its fixed seed (or the five
# example instances of examples/, copied under the batch's five names
# scp41.txt ... scp45.txt, on the line "examples"), and
# compares a checksum of each run (console and out.txt, seconds masked) with
# the listed one, which the dense bounding produced.
#
#   check-random.sh <covsolve> <randinst> <sparse_instance> [list]
#   GOLDEN_RECORD=1 check-random.sh ...   print the list with fresh checksums
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
covsolve=$(realpath "$1") randinst=$(realpath "$2") sparse=$(realpath "$3")
list=${4:-$here/random.txt}
source "$here/normalize.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The examples in the order of the batch's names.
copy_examples() {
  local n=1 name
  for name in random-100x300-seed2 random-200x600-seed2 random-200x600-seed3 \
              random-200x1000-seed3 random-100x300-seed3; do
    cp "$1/$name.txt" "$2/scp4$n.txt"
    n=$((n + 1))
  done
}

failed=0
while read -r generator rows cols extra seed expected; do
  [ -n "$generator" ] && [ "${generator:0:1}" != "#" ] || continue
  rm -f "$scratch"/scp4?.txt
  case $generator in
    randinst) RANDINST_SEED=$seed "$randinst" "$rows" "$cols" "$scratch/scp41.txt" > /dev/null ;;
    sparse) "$sparse" "$rows" "$cols" "$extra" "$seed" > "$scratch/scp41.txt" ;;
    examples) copy_examples "$here/../../examples" "$scratch" ;;
    *) echo "unknown generator $generator" >&2; exit 2 ;;
  esac
  sum=$(run_and_digest "$covsolve" "$scratch" 600) || sum="(no result within 600 s)"
  if [ "${GOLDEN_RECORD:-0}" = 1 ]; then
    echo "$generator $rows $cols $extra $seed $sum"
  elif [ "$sum" != "$expected" ]; then
    echo "DIFFERS: $generator $rows $cols $extra $seed" >&2
    failed=1
  fi
done < "$list"
exit $failed
