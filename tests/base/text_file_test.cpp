/*
 * Checks the reading and writing of DOS text files on a simulated machine. Apart from the read
 * error, the reading tests go through ReadAllLines: it takes the lines copied out of the file as
 * the reference, holds the lines read in place, in memory and in pieces against them, and returns
 * them for the test to compare with its own list. The tests share one TextFile, so a test that
 * opens it also closes it before the next one runs.
 */
#include "base/text_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "support/simulated_dos.h"

namespace talypack {
namespace {

TextFile file;  // large: one for the whole test program, as in the tool

// The lines of the file read one way: copied into a line of their own, or
// where they lie in the buffer.
std::vector<std::string> ReadLinesOf(Context& context, bool fInPlace) {
  std::vector<std::string> lines;
  // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
  EXPECT_EQ(OpenForReading(context, file, ShortText("T.TXT")), dos::kOk);
  ShortText line;
  while (!AtEndOfText(context, file)) {
    if (fInPlace) {
      // The text is copied into the list at once, as the next read may refill the buffer it lies
      // in.
      lines.emplace_back(ReadTextLineInPlace(context, file, line));
    } else {
      ReadTextLine(context, file, line);
      lines.push_back(line.Str());
    }
    if (lines.size() > 10000) break;  // a reader that never ends fails here, not by hanging
  }
  CloseTextFile(context, file);
  return lines;
}

// Both ways of reading give the same lines.
std::vector<std::string> ReadAllLines(dos::sim::SimulatedDos& machine, std::string_view bytes) {
  machine.AddFile("C:\\T.TXT", bytes);
  Context context(machine);
  std::vector<std::string> copied = ReadLinesOf(context, false);
  std::vector<std::string> inPlace = ReadLinesOf(context, true);
  EXPECT_EQ(inPlace, copied) << "read in place";
  std::vector<std::string> inMemory;
  TextInMemory text{bytes};
  while (!AtEndOfText(text) && inMemory.size() <= 10000) inMemory.emplace_back(ReadTextLine(text));
  EXPECT_EQ(inMemory, copied) << "read in memory";
  // Read in pieces, through buffers from the smallest that holds a line and
  // its end up: lines and their ends fall across the pieces everywhere.
  for (std::size_t room : {257u, 258u, 300u, 511u, 1024u}) {
    // The smallest room, 257, is 255 characters and the two bytes of CR LF.
    std::vector<char> buffer(room);
    TextInPieces pieces(buffer.data(), room);
    std::size_t read = 0;
    std::vector<std::string> inPieces;
    std::string_view line;
    // Each turn gives a line, the end, or a call for more bytes. Only the last falls through to
    // the copying below, after which the reader is asked again.
    for (TextInPieces::Next next; (next = pieces.ReadTextLine(line)) != TextInPieces::Next::kEnd &&
                                  inPieces.size() <= 10000;) {
      if (next == TextInPieces::Next::kLine) {
        inPieces.emplace_back(line);
        continue;
      }
      std::size_t got = std::min(pieces.PieceRoom(), bytes.size() - read);
      std::copy_n(bytes.data() + read, got, pieces.PieceAt());
      read += got;
      // The flag marks the last piece. An empty text is told by a first piece of 0 bytes with the
      // flag set, without which the reader could not know that nothing follows.
      pieces.Add(got, read == bytes.size());
    }
    EXPECT_EQ(inPieces, copied) << "read in pieces of " << room;
  }
  return copied;
}

using Lines = std::vector<std::string>;

// CR, LF and CR LF each end one line, so CR CR LF ends two and so does LF CR. A line keeps its
// first 255 characters and the rest up to its end is dropped. ^Z ends the text wherever it stands,
// and a line end at the very end starts no further line.
TEST(ReadTextLine, DosLineRules) {
  struct Case {
    const char* label;
    std::string bytes;
    Lines lines;
  };
  std::string longLine(300, 'x');
  const Case cases[] = {
      {"300-byte line", longLine + "\r\nNEXT\r\n", {std::string(255, 'x'), "NEXT"}},
      {"CR alone", "A\rB", {"A", "B"}},
      {"CR CR LF", "A\r\r\nB\r\n", {"A", "", "B"}},
      {"LF alone", "A\nB\nC\n", {"A", "B", "C"}},
      {"LF-only file of empty lines", std::string(300, '\n'), Lines(300, "")},
      {"CR LF LF", "A\r\n\nB", {"A", "", "B"}},
      {"LF CR", "A\n\rB", {"A", "", "B"}},
      {"LF LF at the end", "A\n\n", {"A", ""}},
      {"300-byte line ended by LF", longLine + "\nNEXT", {std::string(255, 'x'), "NEXT"}},
      {"300-byte line ended by CR", longLine + "\rNEXT", {std::string(255, 'x'), "NEXT"}},
      {"255 bytes, then LF", std::string(255, 'y') + "\nZ", {std::string(255, 'y'), "Z"}},
      {"^Z behind LF",
       "A\n\x1a"
       "B\n",
       {"A"}},
      {"mixed line ends", "A\r\nB\nC\rD", {"A", "B", "C", "D"}},
      {"^Z inside",
       "A\r\nB\x1a"
       "C\r\nD\r\n",
       {"A", "B"}},
      {"^Z at a line start", "A\r\n\x1aZ", {"A"}},
      {"last line without line end", "A\r\nB", {"A", "B"}},
      {"empty file", "", {}},
      {"ends in CR LF", "A\r\nB\r\n", {"A", "B"}},
      {"control bytes and NUL",
       std::string("\t\0\x01\xff", 4) + "\r\n",
       {std::string("\t\0\x01\xff", 4)}},
      {"255 bytes exactly", std::string(255, 'y') + "\r\nZ", {std::string(255, 'y'), "Z"}},
      {"long line cut before ^Z", std::string(256, 'w') + "\x1a", {std::string(255, 'w')}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    dos::sim::SimulatedDos machine;
    EXPECT_EQ(ReadAllLines(machine, c.bytes), c.lines);
  }
}

TEST(ReadTextLine, LinesAcrossTheReadBuffer) {
  std::string bytes;
  Lines expected;
  for (int i = 0; bytes.size() < 3 * TextFile::kReadBufferSize; ++i) {
    std::string line(static_cast<std::size_t>(i % 251), static_cast<char>('a' + i % 26));
    bytes += line + "\r\n";
    expected.push_back(line);
  }
  dos::sim::SimulatedDos machine;
  EXPECT_EQ(ReadAllLines(machine, bytes), expected);
}

// LF-only lines that fill exactly length bytes, each at most 64 bytes long.
void AppendLfLines(std::size_t length, std::string& bytes, Lines& lines) {
  while (length > 0) {
    // One byte of each line is its LF: a length of 100 gives 63 characters and LF, then 35 and LF.
    // A single byte left over gives an empty line.
    std::size_t text = std::min<std::size_t>(length, 64) - 1;
    bytes += std::string(text, 'f') + "\n";
    lines.emplace_back(text, 'f');
    length -= text + 1;
  }
}

// Filler lines bring the tail to a chosen distance from the end of the first buffer, so that a
// line end is split exactly there.
TEST(ReadTextLine, LineEndsAtTheReadBufferBoundary) {
  struct Case {
    const char* label;
    std::size_t before;  // bytes of the tail in the first buffer
    std::string tail;
    Lines lines;
  };
  std::string longLine(300, 'x');
  std::string cut(255, 'x');
  const Case cases[] = {
      {"LF last in one buffer, LF first in the next", 2, "A\n\nB\n", {"A", "", "B"}},
      {"LF first in the next buffer", 1, "A\nB\n", {"A", "B"}},
      {"CR LF split by the boundary", 2, "A\r\nB\r\n", {"A", "B"}},
      {"CR CR LF with its LF behind the boundary", 3, "A\r\r\nB", {"A", "", "B"}},
      {"LF CR split by the boundary", 2, "A\n\rB", {"A", "", "B"}},
      {"cut line, its LF first in the next buffer", 300, longLine + "\nNEXT\n", {cut, "NEXT"}},
      {"cut line, its CR LF split by the boundary", 301, longLine + "\r\nNEXT", {cut, "NEXT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string bytes;
    Lines expected;
    // With 2 bytes before the boundary, "A" and CR close the first buffer and the LF opens the
    // next. With 301, the 300 characters and their CR fit, and again the LF is left for the next.
    AppendLfLines(TextFile::kReadBufferSize - c.before, bytes, expected);
    bytes += c.tail;
    expected.insert(expected.end(), c.lines.begin(), c.lines.end());
    dos::sim::SimulatedDos machine;
    EXPECT_EQ(ReadAllLines(machine, bytes), expected);
  }
}

// Texts made of line ends, ^Z, short words and lines past 255 characters,
// at random: the three ways of reading agree on every one of them.
TEST(ReadTextLine, TheWaysOfReadingAgreeOnMixedTexts) {
  // The fixed seed gives the same texts on every run, so the number in the trace is enough to find
  // a failing one again.
  std::mt19937 random(19);
  const std::string pieces[] = {"a",
                                "b c",
                                "\r",
                                "\n",
                                "\r\n",
                                "\x1A",
                                std::string(300, 'x'),
                                std::string(255, 'y'),
                                std::string(254, 'z')};
  for (int i = 0; i < 300; ++i) {
    std::string bytes;
    // Between 0 and 11 pieces are joined, so the empty text comes up too. The 9 is the number of
    // entries in pieces and must change with it.
    for (int n = static_cast<int>(random() % 12); n > 0; --n) bytes += pieces[random() % 9];
    SCOPED_TRACE(i);
    dos::sim::SimulatedDos machine;
    // The result is not needed: the comparisons are made inside the call.
    ReadAllLines(machine, bytes);
  }
}

TEST(ReadTextLine, ReadErrorEndsTheFileAsItsEndWould) {
  dos::sim::SimulatedDos machine;
  machine.AddFile("C:\\T.TXT", "A\r\nBBBB\r\nC\r\n");
  // Five bytes are "A", CR, LF and "BB": the second line is cut off in its middle, and what was
  // read of it still counts as a line.
  machine.FailReadAfter("C:\\T.TXT", 5);
  Context context(machine);
  ASSERT_EQ(OpenForReading(context, file, ShortText("T.TXT")), dos::kOk);
  Lines lines;
  ShortText line;
  while (!AtEndOfText(context, file) && lines.size() < 10) {
    ReadTextLine(context, file, line);
    lines.push_back(line.Str());
  }
  CloseTextFile(context, file);
  EXPECT_EQ(lines, (Lines{"A", "BB"}));
}

TEST(TextFile, OpenErrors) {
  dos::sim::SimulatedDos machine;
  machine.AddDirectory("C:\\SUB");
  Context context(machine);
  EXPECT_EQ(OpenForReading(context, file, ShortText("MISSING.PAS")), dos::kFileNotFound);
  EXPECT_EQ(OpenForReading(context, file, ShortText("NODIR\\MISSING.PAS")), dos::kPathNotFound);
  EXPECT_EQ(OpenForReading(context, file, ShortText("SUB")), dos::kAccessDenied);
  // A refused open must leave the shared file closed, ready for the next test.
  EXPECT_EQ(file.mode, TextFile::Mode::kClosed);
}

TEST(TextFile, NameIsCutAt79) {
  std::string name = std::string(79, 'N');
  dos::sim::SimulatedDos machine;
  machine.AddFile("C:\\" + name, "X\r\n");
  Context context(machine);
  // The name given has 86 characters; only its first 79 match the file on the disk.
  ASSERT_EQ(OpenForReading(context, file, ShortText(name + "IGNORED")), dos::kOk);
  CloseTextFile(context, file);
}

TEST(TextFile, WrittenLinesEndInCrLf) {
  dos::sim::SimulatedDos machine;
  Context context(machine);
  ASSERT_EQ(CreateForWriting(context, file, ShortText("OUT.DAT")), dos::kOk);
  EXPECT_EQ(WriteTextLine(context, file, ShortText("MAIN.PAS")), dos::kOk);
  EXPECT_EQ(WriteTextLine(context, file, ShortText("")), dos::kOk);
  // The bytes are compared only after the close, since written text may still wait in the buffer
  // until then.
  EXPECT_EQ(CloseTextFile(context, file), dos::kOk);
  EXPECT_EQ(machine.FileBytes("C:\\OUT.DAT"), "MAIN.PAS\r\n\r\n");
  ASSERT_EQ(CreateForWriting(context, file, ShortText("OUT.DAT")),
            dos::kOk);  // an existing file is emptied
  EXPECT_EQ(CloseTextFile(context, file), dos::kOk);
  EXPECT_EQ(machine.FileBytes("C:\\OUT.DAT"), "");
  EXPECT_EQ(EraseFile(context, file), dos::kOk);
  EXPECT_FALSE(machine.Exists("C:\\OUT.DAT"));
  // The closed file keeps its name, so it can be erased a second time, and the missing file is
  // then reported.
  EXPECT_EQ(EraseFile(context, file), dos::kFileNotFound);
}

TEST(TextFile, FullDiskShowsAtTheWriteOrAtTheClose) {
  for (std::size_t room : {0u, 5u, 4000u, 9000u}) {
    SCOPED_TRACE(room);
    dos::sim::SimulatedDos machine;
    machine.FillDiskAfter('C', room);
    Context context(machine);
    ASSERT_EQ(CreateForWriting(context, file, ShortText("OUT.DAT")), dos::kOk);
    dos::Error error = dos::kOk;
    // A line takes 25 bytes with its CR LF, so 1000 of them come to 25000 and overrun even the
    // largest room of 9000.
    for (int i = 0; i < 1000 && error == dos::kOk; ++i) {
      error = WriteTextLine(context, file, ShortText("SOME\\DIRECTORY\\NAME.PAS"));
    }
    dos::Error closeError = CloseTextFile(context, file);
    // With little room the text may still fit the buffer, and the full disk shows only when the
    // close writes it out. The first error met is the one that counts.
    EXPECT_EQ(error != dos::kOk ? error : closeError, dos::kWriteIncomplete);
    EXPECT_EQ(file.mode, TextFile::Mode::kClosed);
  }
}

TEST(TextFile, CreateOverReadOnlyIsDenied) {
  dos::sim::SimulatedDos machine;
  machine.AddFile("C:\\TALYPACK.DAT", "old");
  machine.SetAttributes("C:\\TALYPACK.DAT", 0x01);
  Context context(machine);
  EXPECT_EQ(CreateForWriting(context, file, ShortText("TALYPACK.DAT")), dos::kAccessDenied);
  // The refusal must come before the file is emptied.
  EXPECT_EQ(machine.FileBytes("C:\\TALYPACK.DAT"), "old");
}

}  // namespace
}  // namespace talypack
