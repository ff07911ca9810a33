#!/usr/bin/env bash
# The whole job against its peers, on the generated programs of 10,000 and
# 40,000 units (deep trees, as bench/run.sh makes them): `talypack MAIN --
# -ex` with talyzip as its archiver, talyzip alone on the same files, and
# `7z a -tzip -mmt=on`, `zip -9 -@` and bsdtar (`zip:compression-level=9`),
# each on the files the tool reads, plus the scan alone (`talypack MAIN /L`).
#   warm  the project's interleaving timer: medians of ROUNDS runs, each
#         command once per round, forwards and backwards by turns
#   cold  each run after every file of the tree was evicted from the page
#         cache (posix_fadvise DONTNEED, file by file: the machine is shared,
#         so no drop_caches); the median of ROUNDS runs, taken in turn
# Then the size of each archive, and every archive tested by unzip -t,
# zipinfo, python3 -m zipfile -t and 7z t. The machine's load goes with the
# figures.
# Usage: bench/whole_job.sh [build-dir] [rounds] [units...]
#   TALYPACK_BENCH_DIR  where the trees are made (kept for reuse); a fresh
#                       temporary directory, removed afterwards, if unset
#   TALYPACK_BEFORE     the bin directory of another build (an earlier one),
#                       whose talyzip is timed beside this one's
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build-bench}")
rounds=${2:-11}
shift $(($# > 2 ? 2 : $#)) || true
sizes=("$@")
((${#sizes[@]})) || sizes=(10000 40000)

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTALYPACK_BENCH=ON >/dev/null
ninja -C "$build" talypack talyzip generate_program interleave >/dev/null
talypack=$build/bin/talypack
talyzip=$build/bin/talyzip
pkzip_dir=$build/libexec/talypack
interleave=$build/bench/interleave
for tool in 7z zip bsdtar unzip zipinfo python3; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/setup" >&2; exit 1; }
done

if [ -n "${TALYPACK_BENCH_DIR:-}" ]; then
  work=$TALYPACK_BENCH_DIR
  mkdir -p "$work"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi

# Drops the pages of every file named on standard input from the page cache.
evict() {
  python3 -c '
import os, sys
for name in sys.stdin.read().split("\n"):
    if name:
        fd = os.open(name, os.O_RDONLY)
        os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
        os.close(fd)'
}

# The commands, by name: each removes its archive first, so that every run
# writes a new one.
command_line() {  # name -> the shell command, run in the tree
  case $1 in
    talypack) echo "rm -f MAIN.ZIP && PATH='$pkzip_dir':\$PATH exec '$talypack' MAIN -- -ex" ;;
    talyzip) echo "rm -f T.ZIP && exec '$talyzip' -ex T @files.lst" ;;
    7z) echo "rm -f 7z.zip && exec 7z a -tzip -mmt=on 7z.zip @files.lst" ;;
    zip) echo "rm -f z9.zip && exec zip -q -9 z9.zip -@ <files.lst" ;;
    bsdtar) echo "rm -f bsd.zip && exec bsdtar --format zip --options zip:compression-level=9 -cf bsd.zip -T files.lst" ;;
    scan) echo "exec '$talypack' MAIN /L" ;;
    talyzip-before) echo "rm -f B.ZIP && exec '$TALYPACK_BEFORE/talyzip' -ex B @files.lst" ;;
  esac
}
archive_of() {
  case $1 in
    talypack) echo MAIN.ZIP ;; talyzip) echo T.ZIP ;; 7z) echo 7z.zip ;; zip) echo z9.zip ;;
    bsdtar) echo bsd.zip ;; talyzip-before) echo B.ZIP ;;
  esac
}
names=(talypack talyzip 7z zip bsdtar scan)
[ -n "${TALYPACK_BEFORE:-}" ] && names+=(talyzip-before)

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

for units in "${sizes[@]}"; do
  # Each tree two folders below a folder of its own: the tool's hints search
  # the parent and grandparent of the current directory, and a sibling tree
  # there would be timed with it.
  tree=$work/w$units/x/p$units
  mkdir -p "$(dirname "$tree")"
  if [ ! -s "$work/p$units.read" ]; then
    rm -rf "$tree"
    "$build/bench/generate_program" "$tree" "$units" "$work/p$units.read" 1989 deep
  fi
  # The files the tool reads, by their names in the tree, for the peers.
  sed "s|^$tree/||" "$work/p$units.read" >"$tree/files.lst"
  sync
  echo
  echo "== $units units: $(wc -l <"$tree/files.lst") files of $(cat "$work/p$units.read" \
    | tr '\n' '\0' | du -cb --files0-from=- | tail -1 | cut -f1) bytes"
  echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
  commands=()
  for name in "${names[@]}"; do commands+=(--command "$name" "$tree" sh -c "$(command_line "$name")"); done
  echo "-- warm, $rounds rounds"
  "$interleave" "$rounds" 1 "${commands[@]}"
  echo "-- cold, $rounds rounds, load $(cut -d' ' -f1-3 /proc/loadavg)"
  declare -A cold=()
  for ((r = 0; r < rounds; r++)); do
    for name in "${names[@]}"; do
      evict <"$work/p$units.read"
      start=$EPOCHREALTIME
      (cd "$tree" && sh -c "$(command_line "$name")") >/dev/null 2>&1
      end=$EPOCHREALTIME
      cold[$name]+="$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", (b - a) * 1000 }') "
    done
  done
  for name in "${names[@]}"; do
    printf '%-10s %8s ms\n' "$name" "$(tr ' ' '\n' <<<"${cold[$name]}" | grep . | median)"
  done
  unset cold
  echo "-- archives"
  for name in "${names[@]}"; do
    [ "$name" = scan ] && continue
    archive=$tree/$(archive_of "$name")
    verdict=
    unzip -tqq "$archive" >/dev/null 2>&1 || verdict+=" unzip-t:FAILED"
    zipinfo "$archive" >/dev/null 2>&1 || verdict+=" zipinfo:FAILED"
    python3 -m zipfile -t "$archive" >/dev/null 2>&1 || verdict+=" zipfile:FAILED"
    7z t "$archive" >/dev/null 2>&1 || verdict+=" 7z-t:FAILED"
    printf '%-10s %10d bytes %s\n' "$name" "$(stat -c %s "$archive")" "${verdict:- all four checkers pass}"
  done
  echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
done
