#!/usr/bin/env bash
# Wildcard entries against a big directory: 4,000 special-include entries
# like BIG\Q0000* against a directory of 100,000 files, timed against the
# same 4,000 entries without the "*" (`talypack MAIN /L` and `PLAIN /L`),
# interleaved round by round. Prints the medians and the ratios against
# their target.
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
# The directory twice: in lower case on disk, as a tree copied from
# elsewhere often is, so that every lookup, with wildcards or without, goes
# through the directory's listing (read once); and in upper case, where a
# plain name is found by the host directly and only the wildcards read the
# listing.
mkdir "$work/lower" "$work/upper"
(cd "$work/lower" && mkdir BIG && cd BIG && seq -f 'q%05g' 0 99999 | xargs touch)
(cd "$work/upper" && mkdir BIG && cd BIG && seq -f 'Q%05g' 0 99999 | xargs touch)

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
for layout in lower upper; do
  includes '*' >"$work/$layout/MAIN.PAS"
  includes '0' >"$work/$layout/PLAIN.PAS"
  for program in MAIN PLAIN; do
    out=$(cd "$work/$layout" && "$talypack" "$program" /L)
    found=$(grep -c '^LOG: ADDING: BIG' <<<"$out" || true)
    missing=$(grep -c 'not found' <<<"$out" || true)
    echo "$layout $program: $found entries found, $missing not found"
    [ "$found" -eq "$entries" ] && [ "$missing" -eq 0 ] || exit 1
  done
done

echo "timing: $rounds rounds after 2 warm-up rounds"
"$interleave" "$rounds" 2 \
  --command wildcards_lower "$work/lower" "$talypack" MAIN /L \
  --command plain_lower "$work/lower" "$talypack" PLAIN /L \
  --command wildcards_upper "$work/upper" "$talypack" MAIN /L \
  --command plain_upper "$work/upper" "$talypack" PLAIN /L | tee "$work/times"

median() { awk -v name="$1" '$1 == name { print $3 }' "$work/times"; }
for layout in lower upper; do
  awk -v w="$(median wildcards_$layout)" -v p="$(median plain_$layout)" -v l="$layout" 'BEGIN {
    printf "wildcards / plain, names in %s case on disk: %.2f (target <= 3)\n", l, w / p
  }'
done
