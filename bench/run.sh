#!/usr/bin/env bash
# The whole-program comparison: builds a release binary, generates programs of
# 10,000 and 40,000 units, checks that the files `cat` is given are exactly
# the files the tool opens, then times `talypack MAIN /L` against `cat` of
# those files, ripgrep over them on all cores, and the tool with its output
# to a pipe and to /dev/null, all side by side in one run, interleaved round
# by round (TALYPACK_BENCH_OTHERS adds other builds, TALYPACK_BENCH_CORES=1
# pins everything to one core). Prints the medians, the ratio to `cat`, the growth from 10,000 to
# 40,000 units and the peak resident memory, each against its target.
#
# Usage: bench/run.sh [build-dir] [rounds]
#   TALYPACK_BENCH_DIR  where the programs are generated (kept for reuse);
#                       a fresh temporary directory, removed afterwards, if unset
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build-bench}")
rounds=${2:-11}
small=10000
large=40000

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTALYPACK_BENCH=ON >/dev/null
ninja -C "$build" talypack generate_program interleave >/dev/null
talypack=$build/bin/talypack
[ -x "$talypack" ] || talypack=$build/talypack
generate=$build/bench/generate_program
interleave=$build/bench/interleave

if [ -n "${TALYPACK_BENCH_DIR:-}" ]; then
  work=$TALYPACK_BENCH_DIR
  mkdir -p "$work"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi

for units in $small $large; do
  if [ ! -s "$work/p$units.read" ]; then
    rm -rf "$work/p$units"
    "$generate" "$work/p$units" "$units" "$work/p$units.read"
  fi
done

# The files the tool opens are those of its PROCESSING lines without a
# failure behind the name; as DOS lists them they are upper case, the disk
# has some in lower case.
listed_nodes() {  # dir -> number of nodes in the list of that run
  local out=$1
  local scanned explicit
  scanned=$(grep -c '^PROCESSING: ' "$out")
  explicit=$(grep -c '^LOG: ADDING: .*\.DOC$' "$out" || true)
  echo $((scanned - 1 + explicit))
}
for units in $small $large; do
  dir=$work/p$units
  out=$work/p$units.out
  (cd "$dir" && "$talypack" MAIN /L) | tr -d '\r' >"$out" || {
    echo "talypack MAIN /L failed in $dir" >&2
    exit 1
  }
  sed -n 's/^PROCESSING: \([^ ]*\)$/\1/p' "$out" | sort >"$work/opened"
  sed 's|.*/||' "$work/p$units.read" | tr a-z A-Z | sort >"$work/expected"
  if ! cmp -s "$work/opened" "$work/expected"; then
    echo "the files the tool opens differ from $work/p$units.read:" >&2
    diff "$work/expected" "$work/opened" | head -20 >&2
    exit 1
  fi
  echo "p$units: the tool opens the $(wc -l <"$work/expected") files given to cat," \
    "$(listed_nodes "$out") files listed"
done

cores=$(nproc)
# TALYPACK_BENCH_CORES=1 runs every command on the first core alone.
pin=()
if [ "${TALYPACK_BENCH_CORES:-}" = 1 ]; then
  pin=(taskset -c 0)
  cores=1
fi
# TALYPACK_BENCH_OTHERS="name=binary ..." times other builds of the tool
# beside this one (an earlier release, main).
others=()
for other in ${TALYPACK_BENCH_OTHERS:-}; do
  for units in $small $large; do
    others+=(--command "${other%%=*}_$units" "$work/p$units" "${pin[@]}" "${other#*=}" MAIN /L)
  done
done
# The output to a pipe: through a shell, as is the output to /dev/null it is
# compared with.
piped() { echo "\"\$0\" MAIN /L | cat >/dev/null"; }
nulled() { echo "\"\$0\" MAIN /L >/dev/null"; }
echo "timing: $rounds rounds after 2 warm-up rounds, $cores cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
commands=()
for units in $small $large; do
  commands+=(--command "talypack_$units" "$work/p$units" "${pin[@]}" "$talypack" MAIN /L
    --command "cat_$units" "$work/p$units" "${pin[@]}" cat "@$work/p$units.read"
    --command "rg_$units" "$work/p$units" "${pin[@]}" rg -j "$cores" -c -i uses "@$work/p$units.read"
    --command "null_$units" "$work/p$units" "${pin[@]}" sh -c "$(nulled)" "$talypack"
    --command "pipe_$units" "$work/p$units" "${pin[@]}" sh -c "$(piped)" "$talypack")
done
"$interleave" "$rounds" 2 "${commands[@]}" "${others[@]}" \
  --command "floor" "$work" true | tee "$work/times"

median() { awk -v name="$1" '$1 == name { print $3 }' "$work/times"; }
peak() { awk -v name="$1" '$1 == name { print $6 }' "$work/times"; }
tool_small=$(median "talypack_$small")
cat_small=$(median "cat_$small")
tool_large=$(median "talypack_$large")
cat_large=$(median "cat_$large")
peak_large=$(peak "talypack_$large")
peak_small=$(peak "talypack_$small")
# A child starts with the timer's own peak as its peak (the kernel carries it
# over through fork and exec), so a figure near this floor is the floor.
peak_floor=$(peak floor)
nodes_large=$(listed_nodes "$work/p$large.out")
nodes_small=$(listed_nodes "$work/p$small.out")

awk -v ts="$tool_small" -v cs="$cat_small" -v tl="$tool_large" -v cl="$cat_large" \
  -v ps="$peak_small" -v pl="$peak_large" -v ns="$nodes_small" -v nl="$nodes_large" \
  -v cores="$cores" -v pf="$peak_floor" '
  function verdict(ok) { return ok ? "ok" : "MISSED" }
  BEGIN {
    ratio = ts / cs; growth = tl / ts
    budget_s = (16 * 1048576 + 200 * ns) / 1024; budget_l = (16 * 1048576 + 200 * nl) / 1024
    printf "\n%-44s %10s %10s  %s\n", "figure (" cores " cores)", "measured", "target", ""
    printf "%-44s %10.3f %10s  %s\n", "talypack / cat, 10,000 units", ratio, "<= 0.5", verdict(ratio <= 0.5)
    printf "%-44s %10.3f %10s  %s\n", "talypack / cat, 40,000 units", tl / cl, "<= 0.5", verdict(tl / cl <= 0.5)
    printf "%-44s %10.3f %10s  %s\n", "talypack 40,000 / 10,000 units", growth, "<= 4.4", verdict(growth <= 4.4)
    printf "%-44s %10.3f %10s  %s\n", "cat 40,000 / 10,000 units", cl / cs, "", ""
    printf "%-44s %10d %10d  %s\n", "peak RSS KiB, 10,000 units", ps, budget_s, verdict(ps <= budget_s)
    printf "%-44s %10d %10d  %s\n", "peak RSS KiB, 40,000 units", pl, budget_l, verdict(pl <= budget_l)
    printf "%-44s %10d %10s  %s\n", "peak RSS KiB of a child that does nothing", pf, "", "(floor)"
  }'
for units in $small $large; do
  awk -v t="$(median "talypack_$units")" -v r="$(median "rg_$units")" \
    -v n="$(median "null_$units")" -v p="$(median "pipe_$units")" -v u="$units" '
    function verdict(ok) { return ok ? "ok" : "MISSED" }
    BEGIN {
      printf "%-44s %10.3f %10s  %s\n", "talypack / rg on all cores, " u " units", t / r, "<= 1.0", verdict(t / r <= 1.0)
      printf "%-44s %10.3f %10s  %s\n", "to a pipe / to /dev/null, " u " units", p / n, "<= 1.1", verdict(p / n <= 1.1)
    }'
done
