#!/usr/bin/env bash
# The whole-program comparison: builds a release binary, generates programs of
# 10,000 and 40,000 units in two shapes (deep: thousands of names known ahead
# of the file being read; shallow: a wide, shallow web of uses in which only
# some 300 are), and a third of 10,000 (folders: the deep tree with every
# file but the main source in UNITS, found through TALYPACK_DIRS), checks
# that the files `cat` is given are exactly the files the tool opens, then
# times `talypack MAIN /L` on 1, 2, 5 and all cores (taskset) against
# ripgrep on as many cores, given the same files and pointed at the folder (`rg .`), against the floor of the scan (read and
# lex of the same files on as many threads, each with its own descriptor
# table: read_lex_floor), `cat` of those files, and the tool with its output
# to a pipe and to /dev/null, all side by side in one run, interleaved round
# by round (TALYPACK_BENCH_OTHERS adds other builds). The tool, the floor and
# both ripgreps run cold as well, on all cores: before each cold run the
# folder's files leave the page cache. Beside each time of the tool it
# prints the context switches and futex calls of one run (perf stat), which
# are stable where times are noisy. Prints the medians and each figure
# against its target.
#
# Usage: bench/run.sh [build-dir] [rounds]
#   TALYPACK_BENCH_DIR    where the programs are generated (kept for reuse);
#                         a fresh temporary directory, removed afterwards, if unset
#   TALYPACK_BENCH_CORES  the core counts to run on (default "1 2 5 all")
#   TALYPACK_BENCH_COLD   how a cold run empties the cache: "evict" (default:
#                         posix_fadvise on every file of the folder, the data
#                         pages alone), "drop" (/proc/sys/vm/drop_caches,
#                         names and inodes too, for the whole machine: root
#                         only) or "none" (no cold runs)
#   TALYPACK_BENCH_SCALE  "yes": also deep programs of 100,000 and 400,000
#                         units, the tool alone on all cores (some 2 GB of
#                         files, generated once into TALYPACK_BENCH_DIR)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build-bench}")
rounds=${2:-11}
small=10000
large=40000

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTALYPACK_BENCH=ON >/dev/null
ninja -C "$build" talypack generate_program interleave read_lex_floor evict_files >/dev/null
talypack=$build/bin/talypack
[ -x "$talypack" ] || talypack=$build/talypack
generate=$build/bench/generate_program
interleave=$build/bench/interleave
floor=$build/bench/read_lex_floor
evict=$build/bench/evict_files

if [ -n "${TALYPACK_BENCH_DIR:-}" ]; then
  work=$TALYPACK_BENCH_DIR
  mkdir -p "$work"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi

# Each tree lies two folders below a folder of its own, and WORK/TREE leads
# to it: the tool's hints search the parent and grandparent of the current
# directory, and sibling trees there would be timed with the scan.
make_apart() {  # tree -> an empty folder WORK/TREE, apart from the others
  rm -rf "${work:?}/$1" "${work:?}/apart/$1"
  mkdir -p "$work/apart/$1/x/$1"
  ln -s "apart/$1/x/$1" "$work/$1"
}

# The trees: deep (d) and shallow (s), of both sizes. The deep ones keep the
# names they had before there were two shapes (p10000, p40000).
trees=()
for units in $small $large; do
  for shape in deep shallow; do
    tree=$([ $shape = deep ] && echo "p$units" || echo "s$units")
    trees+=("$tree")
    if [ ! -s "$work/$tree.read" ]; then
      make_apart "$tree"
      "$generate" "$work/$tree" "$units" "$work/$tree.read" 1989 "$shape"
    fi
  done
done

# The folders tree: the small deep one, its units moved into UNITS.
folders=f$small
if [ ! -s "$work/$folders.read" ]; then
  make_apart "$folders"
  cp -r "$work/p$small/." "$work/$folders/"
  mkdir "$work/$folders/UNITS"
  while read -r path; do
    name=${path##*/}
    if [ "$name" = MAIN.PAS ]; then
      echo "$work/$folders/$name"
    else
      mv "$work/$folders/$name" "$work/$folders/UNITS/"
      echo "$work/$folders/UNITS/$name"
    fi
  done <"$work/p$small.read" >"$work/$folders.read"
fi
trees+=("$folders")
# What runs the tool in a tree: with TALYPACK_DIRS in the folders tree.
tool_env() { case $1 in f*) echo env TALYPACK_DIRS=UNITS ;; *) echo env ;; esac }

# The files the tool opens are those of its PROCESSING lines without a
# failure behind the name; as DOS lists them they are upper case, the disk
# has some in lower case.
listed_nodes() {  # output of a run -> number of nodes in its list
  local out=$1
  local scanned explicit
  scanned=$(grep -c '^PROCESSING: ' "$out")
  explicit=$(grep -c '^LOG: ADDING: .*\.DOC$' "$out" || true)
  echo $((scanned - 1 + explicit))
}
for tree in "${trees[@]}"; do
  dir=$work/$tree
  out=$work/$tree.out
  # shellcheck disable=SC2046
  (cd "$dir" && $(tool_env "$tree") "$talypack" MAIN /L 2>"$work/$tree.hints") | tr -d '\r' >"$out" || {
    echo "talypack MAIN /L failed in $dir" >&2
    exit 1
  }
  sed -n 's/^PROCESSING: \([^ ]*\)$/\1/p' "$out" | sed 's/^UNITS\\//' | sort >"$work/opened"
  sed 's|.*/||' "$work/$tree.read" | tr a-z A-Z | sort >"$work/expected"
  if ! cmp -s "$work/opened" "$work/expected"; then
    echo "the files the tool opens differ from $work/$tree.read:" >&2
    diff "$work/expected" "$work/opened" | head -20 >&2
    exit 1
  fi
  echo "$tree: the tool opens the $(wc -l <"$work/expected") files given to cat," \
    "$(listed_nodes "$out") files listed"
done

all=$(nproc)
core_counts=()
for n in ${TALYPACK_BENCH_CORES:-1 2 5 all}; do
  [ "$n" = all ] && n=$all
  ((n <= all)) && core_counts+=("$n")
done
# The first n cores the tool may run on.
pin() { echo "taskset -c 0-$(($1 - 1))"; }

# TALYPACK_BENCH_OTHERS="name=binary ..." times other builds of the tool
# beside this one (an earlier release, main), on every core count.
others=()
for other in ${TALYPACK_BENCH_OTHERS:-}; do
  for tree in "${trees[@]}"; do
    for n in "${core_counts[@]}"; do
      # shellcheck disable=SC2046
      others+=(--command "${other%%=*}_${tree}_$n" "$work/$tree" $(pin "$n") $(tool_env "$tree")
        "${other#*=}" MAIN /L)
    done
  done
done
# A cold run begins with the folder's files out of the page cache.
cold=${TALYPACK_BENCH_COLD:-evict}
case $cold in
  evict) empty_cache=("$evict" .) ;;
  drop) empty_cache=(sh -c 'sync && echo 3 >/proc/sys/vm/drop_caches') ;;
  none) empty_cache=() ;;
  *)
    echo "TALYPACK_BENCH_COLD is evict, drop or none, not $cold" >&2
    exit 2
    ;;
esac
# The floor reads the files the tool opens, as many as it does.
for tree in "${trees[@]}"; do
  (cd "$work/$tree" && "$floor" 1 "$work/$tree.read" 2>&1 >/dev/null) | grep -q "^$(wc -l <"$work/$tree.read") files" || {
    echo "read_lex_floor does not read every file of $work/$tree.read" >&2
    exit 1
  }
done
# The output to a pipe: through a shell, as is the output to /dev/null it is
# compared with.
piped() { echo "\"\$0\" MAIN /L | cat >/dev/null"; }
nulled() { echo "\"\$0\" MAIN /L >/dev/null"; }
echo "timing: $rounds rounds after 2 warm-up rounds, cores ${core_counts[*]} of $all," \
  "load $(cut -d' ' -f1-3 /proc/loadavg)"
commands=()
for tree in "${trees[@]}"; do
  dir=$work/$tree
  for n in "${core_counts[@]}"; do
    # shellcheck disable=SC2046
    commands+=(--command "talypack_${tree}_$n" "$dir" $(pin "$n") $(tool_env "$tree") "$talypack" MAIN /L
      --command "rg_${tree}_$n" "$dir" $(pin "$n") rg -j "$n" -c -i uses "@$work/$tree.read"
      --command "rgdir_${tree}_$n" "$dir" $(pin "$n") rg -j "$n" -c -i uses .
      --command "floor_${tree}_$n" "$dir" $(pin "$n") "$floor" "$n" "$work/$tree.read")
  done
  if [ "$cold" != none ]; then
    # shellcheck disable=SC2046
    commands+=(--command "coldtalypack_$tree" "$dir" $(pin "$all") $(tool_env "$tree") "$talypack" MAIN /L
      --prepare "${empty_cache[@]}"
      --command "coldrg_$tree" "$dir" $(pin "$all") rg -j "$all" -c -i uses "@$work/$tree.read"
      --prepare "${empty_cache[@]}"
      --command "coldrgdir_$tree" "$dir" $(pin "$all") rg -j "$all" -c -i uses .
      --prepare "${empty_cache[@]}"
      --command "coldfloor_$tree" "$dir" $(pin "$all") "$floor" "$all" "$work/$tree.read"
      --prepare "${empty_cache[@]}")
  fi
  commands+=(--command "cat_$tree" "$dir" cat "@$work/$tree.read"
    --command "null_$tree" "$dir" $(tool_env "$tree") sh -c "$(nulled)" "$talypack"
    --command "pipe_$tree" "$dir" $(tool_env "$tree") sh -c "$(piped)" "$talypack")
done
"$interleave" "$rounds" 2 "${commands[@]}" "${others[@]}" \
  --command "floor" "$work" true | tee "$work/times"

# Context switches and futex calls of one run on n cores: "switches futex",
# or "- -" where perf cannot count them.
counts() {  # tree n
  local line
  # The counts go to a file of their own: the tool's hints are on standard
  # error.
  line=$(cd "$work/$1" && perf stat -x, -o "$work/counts" \
    -e context-switches,syscalls:sys_enter_futex $(pin "$2") $(tool_env "$1") "$talypack" MAIN /L \
    >/dev/null 2>&1 &&
    grep -v -e '^#' -e '^$' "$work/counts" | cut -d, -f1 | tr '\n' ' ') || true
  # shellcheck disable=SC2086
  set -- $line
  if [[ "${1:-}" =~ ^[0-9]+$ && "${2:-}" =~ ^[0-9]+$ ]]; then echo "$1 $2"; else echo "- -"; fi
}
median() { awk -v name="$1" '$1 == name { print $3 }' "$work/times"; }
peak() { awk -v name="$1" '$1 == name { print $6 }' "$work/times"; }

printf "\n%-10s %5s %10s %10s %10s %10s %8s %8s %8s %10s %10s\n" tree cores talypack rg "rg ." floor \
  "/ rg" "/ rg ." "/ floor" switches futex
for tree in "${trees[@]}"; do
  for n in "${core_counts[@]}"; do
    read -r switches futex <<<"$(counts "$tree" "$n")"
    t=$(median "talypack_${tree}_$n")
    r=$(median "rg_${tree}_$n")
    d=$(median "rgdir_${tree}_$n")
    f=$(median "floor_${tree}_$n")
    awk -v tree="$tree" -v n="$n" -v t="$t" -v r="$r" -v d="$d" -v fl="$f" -v s="$switches" \
      -v f="$futex" 'BEGIN {
        printf "%-10s %5d %10.3f %10.3f %10.3f %10.3f %8.2f %8.2f %8.2f %10s %10s\n", tree, n, t, r,
          d, fl, t / r, t / d, t / fl, s, f
      }'
  done
  if [ "$cold" != none ]; then
    awk -v tree="$tree" -v n="$all" -v t="$(median "coldtalypack_$tree")" \
      -v r="$(median "coldrg_$tree")" -v d="$(median "coldrgdir_$tree")" \
      -v fl="$(median "coldfloor_$tree")" 'BEGIN {
        printf "%-10s %5s %10.3f %10.3f %10.3f %10.3f %8.2f %8.2f %8.2f\n", tree, n " cold", t, r, d,
          fl, t / r, t / d, t / fl
      }'
  fi
done

# The targets, on the core counts that were run.
one=${core_counts[0]}
most=${core_counts[${#core_counts[@]} - 1]}
printf "\n%-52s %10s %10s  %s\n" "figure" "measured" "target" ""
for tree in "${trees[@]}"; do
  t1=$(median "talypack_${tree}_$one")
  tall=$(median "talypack_${tree}_$most")
  rall=$(median "rg_${tree}_$most")
  dall=$(median "rgdir_${tree}_$most")
  fall=$(median "floor_${tree}_$most")
  ct=$( [ "$cold" != none ] && median "coldtalypack_$tree" || true)
  cd=$( [ "$cold" != none ] && median "coldrgdir_$tree" || true)
  cf=$( [ "$cold" != none ] && median "coldfloor_$tree" || true)
  c=$(median "cat_$tree")
  n=$(median "null_$tree")
  p=$(median "pipe_$tree")
  t2=$( ((one == 1)) && [[ " ${core_counts[*]} " == *" 2 "* ]] && median "talypack_${tree}_2" || true)
  t5=$( ((one == 1)) && [[ " ${core_counts[*]} " == *" 5 "* ]] && median "talypack_${tree}_5" || true)
  awk -v tree="$tree" -v one="$one" -v most="$most" -v t1="$t1" -v ta="$tall" -v ra="$rall" \
    -v da="$dall" -v fa="$fall" -v ct="$ct" -v cd="$cd" -v cf="$cf" \
    -v c="$c" -v n="$n" -v p="$p" -v t2="$t2" -v t5="$t5" '
    function verdict(ok) { return ok ? "ok" : "MISSED" }
    function row(what, value, target, ok) {
      printf "%-52s %10.3f %10s  %s\n", tree ": " what, value, target, verdict(ok)
    }
    BEGIN {
      row("talypack / rg -j " most ", " most " cores", ta / ra, "<= 1.0", ta / ra <= 1.0)
      row("talypack / rg -j " most " ., " most " cores", ta / da, "<= 0.62", ta / da <= 0.62)
      row("talypack / read+lex floor, " most " cores", ta / fa, "<= 2.0", ta / fa <= 2.0)
      if (ct != "") {
        row("cold: talypack / floor", ct / cf, "<= 1.1", ct / cf <= 1.1)
        row("cold: talypack / rg .", ct / cd, "<= 0.95", ct / cd <= 0.95)
      }
      if (one == 1) {
        row(most " cores / 1 core", ta / t1, "<= 0.6", ta / t1 <= 0.6)
        if (t5 != "") row("5 cores / 1 core", t5 / t1, "<= 0.7", t5 / t1 <= 0.7)
        if (t2 != "") row("2 cores / 1 core", t2 / t1, "<= 1.0", t2 / t1 <= 1.0)
      }
      row("talypack / cat, " most " cores", ta / c, "<= 0.5", ta / c <= 0.5)
      row("to a pipe / to /dev/null, all cores", p / n, "<= 1.1", p / n <= 1.1)
    }'
done
# Peak resident memory, measured apart from the timer (whose own peak a child
# starts with): the largest of three runs of /usr/bin/time, on the most cores.
peak_rss() {  # tree binary -> KiB
  local dir=$work/$1 binary=$2 most_kib=0 kib
  for _ in 1 2 3; do
    # shellcheck disable=SC2046
    kib=$(cd "$dir" && /usr/bin/time -f %M $(pin "$most") $(tool_env "$1") "$binary" MAIN /L 2>&1 \
      >/dev/null | tail -1)
    ((kib > most_kib)) && most_kib=$kib
  done
  echo "$most_kib"
}
for tree in "${trees[@]}"; do
  nodes=$(listed_nodes "$work/$tree.out")
  awk -v tree="$tree" -v pk="$(peak_rss "$tree" "$talypack")" -v nodes="$nodes" '
    function verdict(ok) { return ok ? "ok" : "MISSED" }
    BEGIN {
      budget = (16 * 1048576 + 200 * nodes) / 1024
      printf "%-52s %10d %10d  %s\n", tree ": peak RSS KiB", pk, budget, verdict(pk <= budget)
    }'
  for other in ${TALYPACK_BENCH_OTHERS:-}; do
    printf "%-52s %10d\n" "$tree: peak RSS KiB of ${other%%=*}" "$(peak_rss "$tree" "${other#*=}")"
  done
done
awk -v ts="$(median "talypack_p${small}_$most")" -v tl="$(median "talypack_p${large}_$most")" '
  function verdict(ok) { return ok ? "ok" : "MISSED" }
  BEGIN { printf "%-52s %10.3f %10s  %s\n", "deep: talypack 40,000 / 10,000 units", tl / ts, "<= 4.4", verdict(tl / ts <= 4.4) }'
# One core against the other builds on one core.
if ((one == 1)); then
  for other in ${TALYPACK_BENCH_OTHERS:-}; do
    for tree in "${trees[@]}"; do
      awk -v what="$tree: 1 core / ${other%%=*} on 1 core" -v t="$(median "talypack_${tree}_1")" \
        -v o="$(median "${other%%=*}_${tree}_1")" '
        BEGIN { printf "%-52s %10.3f %10s  %s\n", what, t / o, "<= 1.0", t / o <= 1.0 ? "ok" : "MISSED" }'
    done
  done
fi

# How the scan grows: deep programs of 100,000 and 400,000 units, the tool
# alone on all cores, interleaved.
if [ "${TALYPACK_BENCH_SCALE:-}" = yes ]; then
  scaled=()
  for units in 100000 400000; do
    tree=p$units
    if [ ! -s "$work/$tree.read" ]; then
      make_apart "$tree"
      "$generate" "$work/$tree" "$units" "$work/$tree.read" 1989 deep
    fi
    # shellcheck disable=SC2046
    scaled+=(--command "scale_$tree" "$work/$tree" $(pin "$all") "$talypack" MAIN /L)
  done
  echo "scale: $rounds rounds after 1 warm-up round, load $(cut -d' ' -f1-3 /proc/loadavg)"
  "$interleave" "$rounds" 1 "${scaled[@]}" | tee "$work/scale"
  awk '$1 == "scale_p100000" { small = $3 } $1 == "scale_p400000" { large = $3 }
    END {
      printf "%-52s %10.3f %10s  %s\n", "deep: talypack 400,000 / 100,000 units", large / small,
        "<= 4.3", large / small <= 4.3 ? "ok" : "MISSED"
    }' "$work/scale"
fi
