#!/usr/bin/env bash
# Wildcard entries against a big directory: 4,000 special-include entries
# like BIG\Q0000* against a directory of 100,000 files, timed against the
# same 4,000 entries without the "*" (`talypack MAIN /L` and `PLAIN /L`),
# interleaved round by round. Prints both medians and their ratio against
# its target.
#
# Usage: bench/wildcard_search.sh [build-dir] [rounds]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build-bench}")
rounds=${2:-11}
entries=4000
perLine=15

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTALYPACK_BENCH=ON >/dev/null
ninja -C "$build" talypack interleave >/dev/null
talypack=$build/bin/talypack
interleave=$build/bench/interleave

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/BIG"
(cd "$work/BIG" && seq -f 'Q%05g' 0 99999 | xargs touch)

# One special include comment per line, 15 names to a line.
includes() {  # suffix -> the comment lines
  local suffix=$1 i line=""
  for ((i = 0; i < entries; i++)); do
    line+=$(printf 'BIG\\Q%04d%s' "$i" "$suffix")
    if (((i + 1) % perLine == 0 || i + 1 == entries)); then
      printf '{TALLYPACK INCLUDE: %s}\r\n' "$line"
      line=""
    else
      line+=","
    fi
  done
}
includes '*' >"$work/MAIN.PAS"
includes '0' >"$work/PLAIN.PAS"

for program in MAIN PLAIN; do
  found=$(cd "$work" && "$talypack" "$program" /L | grep -c '^LOG: ADDING: BIG' || true)
  missing=$(cd "$work" && "$talypack" "$program" /L | grep -c 'not found' || true)
  echo "$program: $found entries found, $missing not found"
  [ "$found" -eq "$entries" ] && [ "$missing" -eq 0 ] || exit 1
done

echo "timing: $rounds rounds after 2 warm-up rounds"
"$interleave" "$rounds" 2 \
  --command wildcards "$work" "$talypack" MAIN /L \
  --command plain "$work" "$talypack" PLAIN /L | tee "$work/times"

median() { awk -v name="$1" '$1 == name { print $3 }' "$work/times"; }
awk -v w="$(median wildcards)" -v p="$(median plain)" 'BEGIN {
  printf "wildcards / plain: %.2f (target <= 3)\n", w / p
}'
