#!/usr/bin/env bash
# Follows the hints on standard error as a user would, on a tree of several
# programs in the usual layouts: units in ..\UNITS and ..\UNITS.OO, a TPC.CFG
# and a MAKE.BAT that tell the compiler where they are, objects in a sibling
# folder, includes by absolute paths, notes and build scripts beside the
# source, and one program whose unit is nowhere. For each program: run
# `talypack MAIN /L`, paste every special include it gives into the main
# source, set the TALYPACK_DIRS it gives, and run again, until it gives no
# more advice. Prints each program's rounds of advice and whether the run
# then lists everything; fails unless every program whose files are in the
# tree is complete after one round, and the one that is not stays so.
#
# Usage: tests/follow_hints.sh path/to/talypack
set -euo pipefail
talypack=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
crlf() { mkdir -p "$(dirname "$1")"; printf '%b' "$2" >"$1"; }
unit='interface\r\nimplementation\r\nend.\r\n'

# G is the grandparent of every program's folder: the search above reads
# nothing outside the tree.
g=$work/G
# A game whose units are in ..\UNITS, one of them with an include.
crlf "$g/GAME/SRC/GAME.PAS" 'program Game;\r\nuses Crt, Common, ExitErr;\r\nbegin end.\r\n'
crlf "$g/GAME/SRC/README.TXT" 'The game.\r\n'
crlf "$g/GAME/UNITS/COMMON.PAS" "unit Common;\r\nuses Strs;\r\n$unit"
crlf "$g/GAME/UNITS/EXITERR.PAS" "unit ExitErr;\r\n$unit"
crlf "$g/GAME/UNITS/STRS.PAS" "unit Strs;\r\n{\$I STRS.INC}\r\n$unit"
crlf "$g/GAME/UNITS/STRS.INC" '{ strings }\r\n'
# An editor whose TPC.CFG names ..\UNITS.OO; a unit there links an object
# kept in a sibling folder.
crlf "$g/EDIT/SRC/EDIT.PAS" 'program Edit;\r\nuses Objs, Views;\r\nbegin end.\r\n'
crlf "$g/EDIT/SRC/TPC.CFG" '/U..\\UNITS.OO\r\n/O..\\OBJ\r\n'
crlf "$g/EDIT/UNITS.OO/OBJS.PAS" "unit Objs;\r\n$unit"
crlf "$g/EDIT/UNITS.OO/VIEWS.PAS" "unit Views;\r\nuses Objs, Drivers;\r\n$unit"
crlf "$g/EDIT/UNITS.OO/DRIVERS.PAS" "unit Drivers;\r\n{\$L DRVASM}\r\n$unit"
crlf "$g/EDIT/OBJ/DRVASM.OBJ" 'obj'
# A BBS built by MAKE.BAT with tpc /U..\UNITS and an include folder given by
# its absolute path, which lies in the tree as TP\INC.
crlf "$g/BBS/SRC/BBS.PAS" 'program Bbs;\r\nuses Comms;\r\n{$I C:\\TP\\INC\\CONFIG.INC}\r\nbegin end.\r\n'
crlf "$g/BBS/SRC/MAKE.BAT" '@echo off\r\ntpc /B /U..\\UNITS /IC:\\TP\\INC bbs\r\n'
crlf "$g/BBS/UNITS/COMMS.PAS" "unit Comms;\r\nuses Modem;\r\n$unit"
crlf "$g/BBS/UNITS/MODEM.PAS" "unit Modem;\r\n{\$L UART}\r\n$unit"
crlf "$g/BBS/UNITS/UART.OBJ" 'obj'
crlf "$g/TP/INC/CONFIG.INC" '{ config }\r\n'
# A program whose unit is in no folder of the tree.
crlf "$g/LOST/SRC/LOST.PAS" 'program Lost;\r\nuses Gone;\r\nbegin end.\r\n'

failed=0
follow() {  # folder main-source expected(complete|incomplete)
  local dir=$g/$1 main=$2 expected=$3 dirs="" rounds=0 given advised
  while ((rounds < 5)); do
    (cd "$dir" && TALYPACK_DIRS="$dirs" "$talypack" "$main" /L >"$work/out" 2>"$work/hints") || true
    tr -d '\r' <"$work/hints" >"$work/hints.txt"
    advised=0
    given=$(sed -n 's/^talypack: TALYPACK_DIRS=\(.*\) would find them.*$/\1/p' "$work/hints.txt")
    if [ -n "$given" ] && [ "$given" != "$dirs" ]; then
      dirs=$given
      advised=1
    fi
    while IFS= read -r include; do
      [ -n "$include" ] || continue
      { printf '%s\r\n' "$include"; cat "$dir/$main.PAS"; } >"$work/main" && mv "$work/main" "$dir/$main.PAS"
      advised=1
    done < <(sed -n 's/^talypack: .*add them with \({TALLYPACK INCLUDE: .*}\)$/\1/p' "$work/hints.txt")
    ((advised)) || break
    rounds=$((rounds + 1))
  done
  local state=incomplete
  if [ ! -s "$work/hints.txt" ] || grep -q ' 0 not found; 0 object' "$work/hints.txt"; then
    state=complete
  fi
  printf '%-6s %d round(s) of advice, %s; TALYPACK_DIRS=%s\n' "$1" "$rounds" "$state" "$dirs"
  if [ "$state" != "$expected" ] || { [ "$expected" = complete ] && ((rounds != 1)); }; then
    echo "  expected $expected after one round; the last hints were:" >&2
    sed 's/^/  /' "$work/hints.txt" >&2
    failed=1
  fi
}
follow GAME/SRC GAME complete
follow EDIT/SRC EDIT complete
follow BBS/SRC BBS complete
follow LOST/SRC LOST incomplete
exit $failed
