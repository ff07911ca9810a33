#!/usr/bin/env bash
# talyzip against Info-ZIP zip where size makes the difference, all in one
# run with the project's interleaving timer (medians, peak resident memory):
#   update   `-u` over an unchanged tree of 70,000 files
#   delete   `-d` of 5,000 names from the archive of those 70,000
#   small    a new archive of 200,000 files of ten bytes (peak memory)
#   large    a new archive of 16 files of 64 MiB of text (peak memory)
#   one      one 200 MiB text file, talyzip -ex against zip -9 and 7z -mx9
#            (time, size)
# Each archive is tested with unzip -t afterwards. The 70,000 files lie in a
# directory of their own: -r looks for a name in every directory below the
# current one, as PKZIP does.
# Usage: bench/talyzip_scale.sh [build-dir] [rounds] [names|data|all]
#   TALYZIP_BENCH_DIR  where the trees are made (kept for reuse); a fresh
#                      temporary directory, removed afterwards, if unset
#   TALYZIP_BEFORE     another talyzip (an earlier build) to time beside this
#                      one on the small files and the 200 MiB text
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build-bench}")
rounds=${2:-5}
part=${3:-all}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTALYPACK_BENCH=ON >/dev/null
ninja -C "$build" talyzip interleave >/dev/null
talyzip=$build/bin/talyzip
interleave=$build/bench/interleave

if [ -n "${TALYZIP_BENCH_DIR:-}" ]; then
  work=$TALYZIP_BENCH_DIR
  mkdir -p "$work"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
cd "$work"

# Text of numbers and words, seeded: about 3:1 under deflate, as sources are.
make_text() {  # bytes seed
  perl -e '
    my ($size, $seed) = @ARGV; srand($seed);
    my @w = qw(begin end Count Index WriteLn := if then Value Inc Buffer for to do);
    my $out = "";
    while (length($out) < $size) {
      $out .= join(" ", map { $w[rand @w] . " " . int(rand 1000) } 1 .. 6) . "\r\n";
    }
    print substr($out, 0, $size);' "$1" "$2"
}

mkdir -p u
if [ ! -d u/tree/d69 ]; then
  echo "making 70,000 files"
  rm -rf u/tree; mkdir u/tree; cd u
  perl -e 'for my $d (0 .. 69) { mkdir sprintf("tree/d%02d", $d);
      for my $f (0 .. 999) { my $n = sprintf("tree/d%02d/f%04d.pas", $d, $f);
        open(my $o, ">", $n) or die; print $o "unit F$f; { $n }\r\n" x (1 + $f % 7); close $o } }'
  cd ..
fi
if [ ! -d small/d199 ]; then
  echo "making 200,000 files of ten bytes"
  rm -rf small; mkdir small
  perl -e 'for my $d (0 .. 199) { mkdir sprintf("small/d%03d", $d);
      for my $f (0 .. 999) { open(my $o, ">", sprintf("small/d%03d/f%04d", $d, $f)) or die;
        printf $o "%09d\n", $d * 1000 + $f; close $o } }'
fi
if [ ! -s big/f15.txt ]; then
  echo "making 16 files of 64 MiB and one of 200 MiB"
  rm -rf big; mkdir big
  make_text $((64 << 20)) 1 > big/f00.txt
  for i in $(seq -w 1 15); do
    { printf 'copy %s\r\n' "$i"; head -c $(((64 << 20) - 9)) big/f00.txt; } > "big/f$i.txt"
  done
  make_text $((200 << 20)) 2 > one.txt
fi

# The archives updated and deleted from, made once by each program.
[ -s u/z70.zip ] || (cd u && zip -q -r -D z70.zip tree)  # -D: no entries for directories
[ -s u/T70.ZIP ] || (cd u && "$talyzip" -rp T70 tree > /dev/null)
[ -s u/del.lst ] || (cd u && find tree -name '*.pas' | sort | awk 'NR % 14 == 0' > del.lst)
echo "$(wc -l < u/del.lst) names to delete;" \
  "$(unzip -Z1 u/z70.zip | wc -l) and $(unzip -Z1 u/T70.ZIP | wc -l) entries"

# zip -u ends with 12, "nothing to do", when nothing changed.
[ "$part" = data ] || "$interleave" "$rounds" 1 \
  --command zip-update "$work/u" sh -c 'zip -u -q -r -D z70.zip tree; s=$?; [ $s -eq 0 ] || [ $s -eq 12 ]' \
  --command talyzip-update "$work/u" "$talyzip" -u -rp T70 tree \
  --command zip-delete "$work/u" sh -c 'cp z70.zip zd.zip && exec zip -q -d zd.zip -@ < del.lst' \
  --command talyzip-delete "$work/u" sh -c "cp T70.ZIP TD.ZIP && exec $talyzip -d TD @del.lst" \
  --command cp-only "$work/u" cp T70.ZIP TD.ZIP
if [ "$part" != data ]; then
  for archive in u/zd.zip u/TD.ZIP; do unzip -tq "$archive" > /dev/null; done
  echo "delete: zip leaves $(unzip -Z1 u/zd.zip | wc -l) entries, talyzip $(unzip -Z1 u/TD.ZIP | wc -l)"
fi
[ "$part" = names ] && exit 0

small_rounds=$(( rounds < 3 ? rounds : 3 ))
before=()
if [ -n "${TALYZIP_BEFORE:-}" ]; then
  before=(--command before-small "$work" sh -c "rm -f BS.ZIP && exec $TALYZIP_BEFORE -rp BS small"
    --command before-ex-one "$work" sh -c "rm -f B1.ZIP && exec $TALYZIP_BEFORE -ex B1 one.txt")
fi
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
"$interleave" "$small_rounds" 1 "${before[@]}" \
  --command 7z-mx9-one "$work" sh -c 'rm -f s1.zip && exec 7z a -tzip -mx9 -mmt=on s1.zip one.txt' \
  --command zip-small "$work" sh -c 'rm -f zs.zip && exec zip -q -r zs.zip small' \
  --command talyzip-small "$work" sh -c "rm -f TS.ZIP && exec $talyzip -rp TS small" \
  --command zip-large "$work" sh -c 'rm -f zl.zip && exec zip -q -r zl.zip big' \
  --command talyzip-large "$work" sh -c "rm -f TL.ZIP && exec $talyzip -rp TL big" \
  --command zip9-one "$work" sh -c 'rm -f z1.zip && exec zip -q -9 z1.zip one.txt' \
  --command talyzip-ex-one "$work" sh -c "rm -f T1.ZIP && exec $talyzip -ex T1 one.txt"

echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
for archive in zs.zip TS.ZIP zl.zip TL.ZIP z1.zip T1.ZIP s1.zip; do
  unzip -tq "$archive" > /dev/null || { echo "$archive fails unzip -t" >&2; exit 1; }
done
for archive in TS.ZIP TL.ZIP T1.ZIP; do
  { zipinfo "$archive" && python3 -m zipfile -t "$archive" && 7z t "$archive"; } > /dev/null \
    || { echo "$archive fails zipinfo, zipfile -t or 7z t" >&2; exit 1; }
done
z1=$(stat -c %s z1.zip); t1=$(stat -c %s T1.ZIP); s1=$(stat -c %s s1.zip)
echo "one 200 MiB file: zip -9 $z1 bytes, 7z -mx9 $s1 bytes, talyzip -ex $t1 bytes" \
  "($(awk -v t="$t1" -v s="$s1" 'BEGIN { printf "%+.3f", (t - s) * 100 / s }') % against 7z)"
[ -f B1.ZIP ] && echo "before: talyzip -ex $(stat -c %s B1.ZIP) bytes"
