#!/usr/bin/env bash
# The run's ending under memory limits on every core count: each tree below
# is packed under `ulimit -v` (address space) and `ulimit -d` (data) from
# 8 MiB to 256 MiB, on one core, on two and on all (taskset), with a stand-in
# archiver that keeps a copy of the list it is given. For every tree, kind of
# limit and limit it prints the exit code and whether the three core counts
# gave the same standard output, standard error, exit code, list handed over
# and list file left behind; a run that ends by a signal or with a code no
# ending has (134 for an abort), or leaves the list file where its ending
# erases it, is a failure of its own.
#
# Usage: bench/memory_limits.sh [build-dir] [MiB ...]
#   TALYPACK_SWEEP_DIR   where the trees are made and the transcripts of runs
#                        that differ are kept; a fresh temporary directory,
#                        removed afterwards, if unset
#   TALYPACK_SWEEP_TREES the trees to run (default: all, see below)
# Exit status 1 when any limit gave different results or a fault.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
shift $(($# > 0 ? 1 : 0))
limits=("$@")
[ ${#limits[@]} -gt 0 ] ||
  limits=(8 9 10 12 14 16 20 24 28 32 40 48 56 64 72 76 80 88 96 112 128 160 192 224 256)
talypack=$build/bin/talypack
[ -x "$talypack" ] || { echo "no $talypack: build first" >&2; exit 1; }
generate=$build/bench/generate_program

if [ -n "${TALYPACK_SWEEP_DIR:-}" ]; then
  work=$TALYPACK_SWEEP_DIR
  mkdir -p "$work"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi

# The cores this script may run on: the first, the first two, all.
read -r -a cpus < <(python3 -c 'import os; print(*sorted(os.sched_getaffinity(0)))')
coreSets=("${cpus[0]}" "${cpus[0]},${cpus[1]}" "$(IFS=,; echo "${cpus[*]}")")
coreNames=(1 2 "${#cpus[@]}")

# The trees, each made once: the issue's shapes and a generated program.
#   chain    20,000 units, each naming the next
#   missing  200,000 units named and none on disk (the hints' wanted names)
#   wide     a main source and its files in lower case among 100,000 others,
#            found through the directory's listing, with a wildcard entry
#   wider    the same among 400,000
#   below    3,000 units that lie in a folder below, a hint line for each
#   program  a generated program of 10,000 units (bench/generate_program)
make_tree() {
  local name=$1 dir=$work/trees/$1
  [ -e "$dir/.made" ] && return
  rm -rf "$dir"
  mkdir -p "$dir"
  case $name in
    chain)
      perl -e 'my ($d) = @ARGV;
        open my $m, ">", "$d/MAIN.PAS" or die; print $m "USES U0;\r\n";
        for my $i (0 .. 19999) {
          open my $f, ">", "$d/U$i.PAS" or die; print $f "USES U", $i + 1, ";\r\n";
        }' "$dir" ;;
    missing)
      perl -e 'my ($d) = @ARGV; open my $m, ">", "$d/MAIN.PAS" or die;
        for (my $i = 0; $i < 200000; $i += 20) {
          print $m "USES ", join(", ", map { "N$_" } $i .. $i + 19), ";\r\n";
        }' "$dir" ;;
    wide | wider)
      local count=100000
      [ "$name" = wider ] && count=400000
      perl -e 'my ($d, $n) = @ARGV;
        for my $i (1 .. $n) { open my $f, ">", sprintf("%s/f%07d.txt", $d, $i) or die; }
        open my $m, ">", "$d/main.pas" or die;
        print $m "USES CRT, Util;\r\n{\$I defs.inc}\r\n",
          "{TALLYPACK INCLUDE: README.DOC,F000001*.TXT}\r\n";
        open my $u, ">", "$d/util.pas" or die; print $u "{ util }\r\n";
        open my $i, ">", "$d/defs.inc" or die; print $i "{ defs }\r\n";
        open my $r, ">", "$d/readme.doc" or die; print $r "read me\r\n";' "$dir" "$count" ;;
    below)
      mkdir -p "$dir/SUB"
      perl -e 'my ($d) = @ARGV; open my $m, ">", "$d/MAIN.PAS" or die;
        for my $i (0 .. 2999) {
          my $u = sprintf("UNIT%04d", $i);
          print $m "USES $u;\r\n";
          open my $f, ">", "$d/SUB/$u.PAS" or die; print $f "{ }\r\n";
        }' "$dir" ;;
    program)
      [ -x "$generate" ] || { echo "no $generate: build the bench targets" >&2; exit 1; }
      "$generate" "$dir" 10000 "$dir/.read" 1 deep >/dev/null ;;
  esac
  # The stand-in archiver keeps the list it was given.
  printf '#!/bin/sh\ncp TALYPACK.DAT HANDED.LST\n' > "$dir/PKZIP.EXE"
  chmod 755 "$dir/PKZIP.EXE"
  touch "$dir/.made"
}

# One run: its exit code and a digest of what it gave, in $work/runs/<key>.
run_one() {
  local dir=$1 kind=$2 mib=$3 cores=$4 out=$5
  rm -f "$dir/TALYPACK.DAT" "$dir/HANDED.LST"
  local code=0
  # The outer braces take the shell's own word on a run that a signal ended.
  { (cd "$dir" && ulimit "-$kind" $((mib * 1024)) &&
    exec taskset -c "$cores" env PATH="$dir:/usr/bin:/bin" "$talypack" MAIN) \
    > "$out.stdout" 2> "$out.stderr" || code=$?; } 2> /dev/null
  local left=none handed=none
  [ -e "$dir/TALYPACK.DAT" ] && left=$(md5sum < "$dir/TALYPACK.DAT" | cut -c1-12)
  [ -e "$dir/HANDED.LST" ] && handed=$(md5sum < "$dir/HANDED.LST" | cut -c1-12)
  printf '%s stdout=%s stderr=%s handed=%s left=%s\n' "$code" \
    "$(md5sum < "$out.stdout" | cut -c1-12)" "$(md5sum < "$out.stderr" | cut -c1-12)" \
    "$handed" "$left" > "$out.digest"
}

read -r -a trees <<< "${TALYPACK_SWEEP_TREES:-chain missing wide wider below program}"
failures=0
runs=0
mkdir -p "$work/runs"
printf '%-8s %-4s %5s  %-16s %s\n' tree kind MiB "codes (1/2/all)" result
for tree in "${trees[@]}"; do
  make_tree "$tree"
  for kind in v d; do
    for mib in "${limits[@]}"; do
      key=$tree-$kind-$mib
      codes=()
      digests=()
      fault=""
      for i in 0 1 2; do
        out=$work/runs/$key-${coreNames[$i]}
        run_one "$work/trees/$tree" "$kind" "$mib" "${coreSets[$i]}" "$out"
        runs=$((runs + 1))
        read -r code rest < "$out.digest"
        codes+=("$code")
        digests+=("$rest")
        case $code in
          0 | 5 | 7 | 8 | 203 | 255) ;;
          *) fault="exit $code with ${coreNames[$i]} cores" ;;
        esac
        # Only a run that ends with its message of code 5 or 6 keeps the list.
        case "$code $rest" in
          5\ * | 6\ * | *left=none) ;;
          *) fault="the list left by exit $code with ${coreNames[$i]} cores" ;;
        esac
      done
      result=same
      if [ "${digests[0]} ${codes[0]}" != "${digests[1]} ${codes[1]}" ] ||
        [ "${digests[0]} ${codes[0]}" != "${digests[2]} ${codes[2]}" ]; then
        result="DIFFERENT:"
        for i in 0 1 2; do result+=" [${coreNames[$i]}: ${codes[$i]} ${digests[$i]}]"; done
      fi
      [ -n "$fault" ] && result="FAULT ($fault); $result"
      if [ "$result" != same ]; then
        failures=$((failures + 1))
      else
        rm -f "$work/runs/$key"-*
      fi
      printf '%-8s -%-3s %5s  %-16s %s\n' "$tree" "$kind" "$mib" "$(IFS=/; echo "${codes[*]}")" \
        "$result"
    done
  done
done
echo "$runs runs, $failures limits with different results or a fault (cores: ${coreNames[*]})"
[ "$failures" -eq 0 ]
