#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets from the unit-test tables.

Run from anywhere; it reads tests/ and writes fuzz/corpus/<target>/. The
seeds are committed, so this only needs running when the tables change.
"""
import hashlib
import pathlib
import re

ROOT = pathlib.Path(__file__).resolve().parent.parent
CORPUS = ROOT / "fuzz" / "corpus"
LITERAL = r'"((?:[^"\\]|\\.)*)"'


def unescape(text):
    return text.encode("latin-1").decode("unicode_escape").encode("latin-1")


def write(target, seeds):
    folder = CORPUS / target
    folder.mkdir(parents=True, exist_ok=True)
    for seed in seeds:
        name = "seed-" + hashlib.sha1(seed).hexdigest()[:16]
        (folder / name).write_bytes(seed)


def scan_line_seeds():
    text = (ROOT / "tests/scan/line_scanner_test.cpp").read_text(encoding="latin-1")
    table = text[text.index("sequences = {"):]
    seeds = []
    # A sequence opens with {"label", {{"line" ...; its further steps with {"line", {
    for sequence in re.split(r'\n\s+\{"[^"]*", \{(?=\{")', table)[1:]:
        lines = [unescape(m) for m in re.findall(r'\{' + LITERAL + r', \{[{}]', sequence)]
        for flags in (0, 2, 4, 9):
            seeds.append(bytes([flags]) + b"\n".join(lines))
    return seeds


def command_line_seeds():
    text = (ROOT / "tests/run/command_line_test.cpp").read_text(encoding="latin-1")
    return [unescape(m).replace(b"Q", b'"')
            for m in re.findall(r'\{' + LITERAL + r', [0-9], ', text)]


def read_text_line_seeds():
    # The rows of the reading-rules table.
    return [b"x" * 300 + b"\r\nNEXT\r\n", b"A\rB", b"A\r\r\nB\r\n", b"A\nB\nC\n", b"\n" * 300,
            b"A\r\nB\x1aC\r\nD\r\n", b"A\r\n\x1aZ", b"A\r\nB", b"", b"A\r\nB\r\n", b"A\n\rB",
            b"\t\0\x01\xff\r\n", b"y" * 255 + b"\r\nZ", b"w" * 256 + b"\x1a",
            b"L\r\n" * 30000,
            # A bare LF ends a line too; line ends on both sides of the 64 KiB
            # read buffer, and a CR LF split by it.
            b"A\r\n\nB", b"x" * 300 + b"\nNEXT", b"A\r\nB\nC\rD", b"L\n" * 40000,
            b"f" * 65534 + b"\n\nB\n", b"f" * 65535 + b"\r\nB\r\n"]


def fuzzed_string(text):
    """Bytes a FuzzedDataProvider reads back as this string."""
    return text.replace(b"\\", b"\\\\") + b"\\x"


def whole_run_seed(files, tail, pkzip=1, child=0, read_only=False):
    """Front: the strings in order, then the command tail; back: the numbers,
    the first one read being the last byte."""
    extensions = [b".PAS", b".INC", b".TPU", b".DAT", b".TXT"]
    front, numbers = b"", [len(files)]
    for name, contents in files:
        base, ext = name.rsplit(b".", 1)
        front += fuzzed_string(base) + fuzzed_string(contents)
        numbers.append(extensions.index(b"." + ext))
    numbers += [1 if read_only else 0, pkzip, child]
    return front + tail + bytes(reversed(numbers))


def whole_run_seeds():
    road = [(b"MAIN.PAS", b"USES CRT, UTIL;\r\n{$I DEFS.INC}\r\n"),
            (b"UTIL.PAS", b"USES DOS, TOOLS;\r\n"),
            (b"DEFS.INC", b"{TALLYPACK INCLUDE: README.TXT}\r\n"),
            (b"TOOLS.PAS", b"{$I TOOLS.INC}\r\n(* comment\r\n*) uses X;\r\n")]
    return [whole_run_seed(road, b"MAIN /T"),
            whole_run_seed(road, b"main /L"),
            whole_run_seed(road, b'MAIN "-ex -r"', pkzip=2),
            whole_run_seed(road, b"MAIN", pkzip=0),
            whole_run_seed(road, b"MAIN", child=1),
            whole_run_seed(road, b"MAIN /x"),
            whole_run_seed(road[:1], b"MAIN /T", read_only=True),
            whole_run_seed([(b"TALYPACK.DAT", b"old\r\n"), road[0]], b"MAIN"),
            whole_run_seed([], b""),
            # Archiver parameters that read like a hint, with a hint of the
            # run's own on standard error: the echo is no hint on the console.
            whole_run_seed([(b"MAIN.PAS", b"{$L ASM}\r\n")], b'MAIN /L "talypack: ASM.OBJ"')] + [
            # The road with LF-only and with CR-only line ends.
            whole_run_seed([(name, text.replace(b"\r\n", end)) for name, text in road], b"MAIN /T")
            for end in (b"\n", b"\r")]


write("fuzz_scan_line", scan_line_seeds())
write("fuzz_parse_command_line", command_line_seeds())
write("fuzz_read_text_line", read_text_line_seeds())
write("fuzz_whole_run", whole_run_seeds())
