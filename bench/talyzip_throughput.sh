#!/usr/bin/env bash
# Throughput of `talyzip -ex` against Info-ZIP `zip -9` on the same 50 MB of
# generated Pascal sources, measured with hyperfine; talyzip once on all
# processors and once held to one, to show what the parallel deflate adds.
# Usage: bench/talyzip_throughput.sh [build-dir] [megabytes]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
megabytes=${2:-50}
talyzip=$build/bin/talyzip
[ -x "$talyzip" ] || { echo "no $talyzip: build first" >&2; exit 1; }
command -v hyperfine >/dev/null || { echo "hyperfine is missing" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/src"

# Pascal-like units of about 25 KB each: procedures, declarations, comments
# and statements over a small vocabulary, seeded so every run sees the same
# bytes. Lines end in CR LF, as DOS sources do.
perl -e '
  use strict; use warnings;
  my ($dir, $total) = @ARGV;
  srand(4711);
  my @words = qw(Count Index Value Buffer Line Total Name Result Token Stack
    Queue Node Item Cursor Width Height Left Right Key Data Size Offset Limit);
  my @types = qw(Integer Word Byte LongInt Real Boolean Char String);
  sub ident { $words[rand @words] . $words[rand @words] . int(rand 100) }
  my ($written, $unit) = (0, 0);
  while ($written < $total) {
    my $name = sprintf("UNIT%04d", $unit++);
    my $text = "unit $name;\r\n\r\ninterface\r\n\r\nuses Crt, Dos";
    $text .= sprintf(", UNIT%04d", int(rand $unit)) for 1 .. 2;
    $text .= ";\r\n\r\nimplementation\r\n\r\n";
    while (length($text) < 25000) {
      my $proc = ident();
      $text .= "{ $proc: " . join(" ", map { lc $words[rand @words] } 1 .. 8) . " }\r\n";
      $text .= "procedure $proc(var " . ident() . ": " . $types[rand @types] . ");\r\nvar\r\n";
      my @vars = map { ident() } 1 .. 4;
      $text .= "  $_: " . $types[rand @types] . ";\r\n" for @vars;
      $text .= "begin\r\n";
      for (1 .. 6 + int(rand 10)) {
        my ($a, $b) = ($vars[rand @vars], $vars[rand @vars]);
        my $n = int(rand 1000);
        my @forms = ("  $a := $b + $n;", "  if $a > $n then $b := $a div 2;",
          "  for $a := 1 to $n do Inc($b);", "  WriteLn(\x27$proc\x27, $a:6);",
          "  while $a < $b do Dec($b, $n);");
        $text .= $forms[rand @forms] . "\r\n";
      }
      $text .= "end;\r\n\r\n";
    }
    $text .= "end.\r\n";
    open(my $out, ">", "$dir/" . lc($name) . ".pas") or die;
    binmode $out; print $out $text; close $out;
    $written += length $text;
  }' "$work/src" $((megabytes * 1000 * 1000))

cd "$work/src"
ls > ../files.lst
echo "$(wc -l < ../files.lst) files, $(du -sb . | cut -f1) bytes"
hyperfine --warmup 1 --runs 5 \
  --prepare "rm -f $work/zip9.zip $work/TALYZIP.ZIP" \
  "zip -9 -q $work/zip9.zip -@ < $work/files.lst" \
  "$talyzip -ex $work/TALYZIP @$work/files.lst > /dev/null" \
  "taskset -c 0 $talyzip -ex $work/TALYZIP @$work/files.lst > /dev/null"
# One more run of each, kept, to compare the sizes and test the archive.
zip -9 -q "$work/zip9.zip" -@ < "$work/files.lst"
"$talyzip" -ex "$work/TALYZIP" "@$work/files.lst" > /dev/null
unzip -tq "$work/TALYZIP.ZIP"
echo "zip -9: $(stat -c %s "$work/zip9.zip") bytes; talyzip -ex: $(stat -c %s "$work/TALYZIP.ZIP") bytes"
