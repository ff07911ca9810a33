#!/usr/bin/env bash
# The tool's resident memory while the archiver runs: after a run that listed
# 100,000 files against a run that listed none. A stand-in PKZIP.EXE reads
# VmRSS of its parent (the tool, which starts it with no shell between) from
# /proc while the tool waits for it.
# Usage: bench/memory_handover.sh [build-dir] [files]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
files=${2:-100000}
talypack=$build/bin/talypack
[ -x "$talypack" ] || { echo "no $talypack: build first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin" "$work/none" "$work/many"

cat > "$work/bin/PKZIP.EXE" <<'STANDIN'
#!/bin/sh
# Resident and peak memory of the tool, as it waits for this child.
grep -E '^(VmRSS|VmHWM):' "/proc/$PPID/status" > pkzip.memory
STANDIN
chmod 755 "$work/bin/PKZIP.EXE"

: > "$work/none/MAIN.PAS"

# The files, and a main source that names every one of them in special
# include comments (listed, not scanned), ten names to a line.
perl -e '
  my ($dir, $count) = @ARGV;
  open my $main, ">", "$dir/MAIN.PAS" or die;
  print $main "{TALLYPACK INCLUDE: ";
  for my $i (1 .. $count) {
    my $name = sprintf("F%07d.TXT", $i);
    open my $f, ">", "$dir/$name" or die; close $f;
    print $main $name, ($i == $count ? "}\r\n" : ($i % 10 ? "," : ",\r\n"));
  }
  close $main;
' "$work/many" "$files"

measure() {
  local dir=$1
  (cd "$dir" && PATH="$work/bin:/usr/bin:/bin" "$talypack" MAIN > talypack.out) || {
    echo "talypack failed in $dir" >&2; exit 1; }
  local listed
  listed=$(grep -c '^ADDING: ' "$dir/talypack.out" || true)
  local rss hwm
  rss=$(awk '/^VmRSS:/ {print $2}' "$dir/pkzip.memory")
  hwm=$(awk '/^VmHWM:/ {print $2}' "$dir/pkzip.memory")
  printf '%-6s listed %7d entries: VmRSS while the archiver runs %6d KiB (peak during the run %6d KiB)\n' \
    "$(basename "$dir")" "$listed" "$rss" "$hwm"
  echo "$rss"
}

report=$work/report
measure "$work/none" > "$report"; head -1 "$report"; none=$(tail -1 "$report")
measure "$work/many" > "$report"; head -1 "$report"; many=$(tail -1 "$report")
difference=$((many - none))
echo "difference: $difference KiB (limit 1024 KiB)"
if [ "$difference" -gt 1024 ]; then
  echo "FAIL: the list's memory was not handed back" >&2
  exit 1
fi
