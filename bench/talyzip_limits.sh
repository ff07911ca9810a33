#!/usr/bin/env bash
# talyzip under address-space limits (ulimit -v) from 32 to 256 MiB, pinned
# to one core and on all it may use: the exit code of each run, which must
# never be 134 (an abort), and unzip -t of every archive written. Three
# sets of files: one of 6 bytes, 40 texts of 1.5 MiB (blocks in flight, the
# budget), 20,000 files of ten bytes (the library's record of each entry).
# Prints one line per run; ends with 1 when any run aborted or wrote an
# archive that unzip -t refuses.
# Usage: bench/talyzip_limits.sh [build-dir]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
talyzip=$(realpath "${1:-$root/build}")/bin/talyzip
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

printf 'hello\n' >tiny.txt
perl -e 'srand(7); my @w = qw(begin end Count Index WriteLn if then Value);
  for my $f (0 .. 39) { open(my $o, ">", "text$f.txt") or die; my $out = "";
    while (length($out) < 1572864) { $out .= join(" ", map { $w[rand @w] . int(rand 1000) } 1 .. 8) . "\r\n" }
    print $o $out; close $o }'
ls text*.txt >texts.lst
mkdir many
perl -e 'for my $f (0 .. 19999) { open(my $o, ">", sprintf("many/f%05d", $f)) or die; print $o "0123456789" }'

status=0
printf '%-6s %-8s %-6s %-4s %s\n' MiB cores files exit 'unzip -t'
for mib in 32 48 64 96 128 192 256; do
  for pin in one all; do
    for set in tiny texts many; do
      rm -f OUT.ZIP
      case $set in
        tiny) args=(OUT tiny.txt) ;;
        texts) args=(-ex OUT @texts.lst) ;;
        many) args=(-r OUT 'many/*') ;;
      esac
      pinning=()
      [ $pin = one ] && pinning=(taskset -c 0)
      code=0
      (ulimit -v $((mib * 1024)); exec "${pinning[@]}" "$talyzip" "${args[@]}") \
        >/dev/null 2>"$work/err" || code=$?
      tested=-
      if [ -f OUT.ZIP ]; then
        if unzip -tqq OUT.ZIP >/dev/null 2>&1; then tested=ok; else tested=FAILED; status=1; fi
      fi
      [ $code -eq 134 ] && status=1
      note=$([ $code -ne 0 ] && tail -n 1 "$work/err" || true)
      printf '%-6s %-8s %-6s %-4s %-8s %s\n' "$mib" "$pin" "$set" "$code" "$tested" "$note"
    done
  done
done
exit "$status"
