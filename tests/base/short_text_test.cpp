/*
 * These tests pin down the rules of ShortText, a text of at most 255 bytes with a capacity of its
 * own, and of the functions that search, copy, cut, join and compare such texts. Positions count
 * from 1, so 0 is free to mean "not found". Text that doesn't fit is cut at the end without an
 * error, and SplitPath does the same for each part of a path.
 */
#include "base/short_text.h"

#include <gtest/gtest.h>

#include <string>

namespace talypack {
namespace {

TEST(ShortText, AssignmentKeepsTheTargetsCapacity) {
  ShortText eight(8);
  eight = "ABCDEFGHIJ";
  EXPECT_EQ(eight.View(), "ABCDEFGH");
  ShortText full;
  full = std::string(300, 'x');
  EXPECT_EQ(full.Length(), 255);
  eight = full;  // a text of another capacity is cut as well
  EXPECT_EQ(eight.Length(), 8);
  EXPECT_EQ(eight.Capacity(), 8);
}

TEST(ShortText, AnyByteIsACharacter) {
  // The length is given because the text holds a NUL, at which a plain C string would end.
  ShortText text(std::string_view("A\0\xff\x1a", 4));
  EXPECT_EQ(text.Length(), 4);
  EXPECT_EQ(text.At(2), 0);
  EXPECT_EQ(text.At(3), 255);
  EXPECT_EQ(TextFind(std::string_view("\xff", 1), text), 3);
}

TEST(TextFind, FirstOccurrenceOrZero) {
  struct Case {
    const char* pattern;
    const char* text;
    int position;
  };
  const Case cases[] = {
      {"/T", "FOO/T/T", 4}, {"/T", "", 0},   {"ABCD", "ABC", 0},
      {"C", "ABC", 3},      {"X", "ABC", 0}, {"ABC", "ABC", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " in " + c.text);
    EXPECT_EQ(TextFind(c.pattern, ShortText(c.text)), c.position);
  }
}

// An index below 1 counts as 1 and leaves the count alone, so {0, 2} gives "AB". An index past the
// end or a count below 1 gives nothing, and a count that reaches too far stops at the end.
TEST(TextCopy, EdgeRules) {
  struct Case {
    int index;
    int count;
    const char* result;
  };
  const Case cases[] = {
      {0, 2, "AB"}, {4, 1, ""}, {1, -1, ""}, {2, 9, "BC"}, {-5, 1, "A"}, {3, 1, "C"}, {1, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "index " << c.index << " count " << c.count);
    EXPECT_EQ(TextCopy(ShortText("ABC"), c.index, c.count).View(), c.result);
  }
}

// A count too large deletes up to the end: {5, 9} takes "EF" away. An index behind the last
// character, or a count of 0 or less, changes nothing.
TEST(TextDelete, EdgeRules) {
  struct Case {
    int index;
    int count;
    const char* result;
  };
  const Case cases[] = {
      {3, 2, "ABEF"},    {7, 1, "ABCDEF"}, {5, 9, "ABCD"},  {3, 0, "ABCDEF"},
      {2, -1, "ABCDEF"}, {1, 6, ""},       {6, 1, "ABCDE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "index " << c.index << " count " << c.count);
    ShortText text("ABCDEF");
    TextDelete(text, c.index, c.count);
    EXPECT_EQ(text.View(), c.result);
  }
  ShortText slashes("FOO/T/T");
  // TextFind gives 4, so the first "/T" goes and the second one moves up into its place.
  TextDelete(slashes, TextFind("/T", slashes), 2);
  EXPECT_EQ(slashes.View(), "FOO/T");
}

TEST(TextConcat, CutsAt255) {
  std::string first(250, 'a');
  ShortText joined = TextConcat({first, "0123456789"});
  EXPECT_EQ(joined.Length(), 255);
  // 250 + 10 characters are 5 too many, so only the first five digits stay.
  EXPECT_EQ(joined.View().substr(250), "01234");
  ShortText narrow(8);
  narrow = TextConcat({"VERY", "LONGNAME"});
  EXPECT_EQ(narrow.View(), "VERYLONG");
}

TEST(TextEqual, LengthAndBytesLetterCaseCounts) {
  EXPECT_TRUE(TextEqual(ShortText("UTIL.PAS"), ShortText("UTIL.PAS")));
  EXPECT_FALSE(TextEqual(ShortText("util.PAS"), ShortText("UTIL.PAS")));
  EXPECT_FALSE(TextEqual(ShortText("UTIL"), ShortText("UTIL ")));
}

TEST(UpperCase, OnlyAsciiLetters) {
  for (int c = 0; c < 256; ++c) {
    unsigned char expected =
        (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : static_cast<unsigned char>(c);
    EXPECT_EQ(UpperCase(static_cast<unsigned char>(c)), expected) << c;
  }
  ShortText text("uses Dos, \xe4");
  UpperCaseText(text);
  EXPECT_EQ(text.View(), "USES DOS, \xe4");
}

// The extension starts at the first dot behind the last backslash or colon and keeps that dot. The
// name is cut at 8 characters and the extension at 4, so ".TEXT" becomes ".TEX" while ".B.C" just
// fits.
TEST(SplitPath, Table) {
  struct Case {
    const char* path;
    const char* dir;
    const char* name;
    const char* ext;
  };
  const Case cases[] = {
      {"C:\\TP\\SRC\\MAIN.PAS", "C:\\TP\\SRC\\", "MAIN", ".PAS"},
      {"MAIN", "", "MAIN", ""},
      {"C:MAIN.PAS", "C:", "MAIN", ".PAS"},
      {"..\\LIB\\UTIL", "..\\LIB\\", "UTIL", ""},
      {"DIR.X\\FOO", "DIR.X\\", "FOO", ""},
      {"VERYLONGNAME.PAS", "", "VERYLONG", ".PAS"},
      {"A.B.C", "", "A", ".B.C"},
      {"NOTES.TEXT", "", "NOTES", ".TEX"},
      {"FOO.", "", "FOO", "."},
      {"C:", "C:", "", ""},
      {"SRC/MAIN.PAS", "", "SRC/MAIN", ".PAS"},  // a slash is no separator
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    PathParts parts = SplitPath(ShortText(c.path));
    EXPECT_EQ(parts.Dir.View(), c.dir);
    EXPECT_EQ(parts.Name.View(), c.name);
    EXPECT_EQ(parts.Ext.View(), c.ext);
  }
}

TEST(SplitPath, LongDirectoryIsCutAndDoesNotMoveIntoTheName) {
  // The directory has 3 + 70 + 1 = 74 characters, of which 67 are kept; the other 7 are dropped
  // and must not show up in the name.
  std::string dir = "C:\\" + std::string(70, 'D') + "\\";
  PathParts parts = SplitPath(ShortText(dir + "UTIL.PAS"));
  EXPECT_EQ(parts.Dir.Length(), 67);
  EXPECT_EQ(parts.Name.View(), "UTIL");
  EXPECT_EQ(parts.Ext.View(), ".PAS");
}

}  // namespace
}  // namespace talypack
