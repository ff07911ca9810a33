// The list file through the built binary on real directories: its bytes, the
// console lines of the entries, and the real ways writing it fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace e2e {
namespace {

using LineList = std::vector<std::string>;

// The lines after the line total, up to the archiver's or the closing part.
LineList EntryLines(const std::string& out) {
  LineList lines = Lines(out);
  auto from = std::find_if(lines.begin(), lines.end(),
                           [](const std::string& l) { return l.starts_with("Total Lines read="); });
  if (from == lines.end()) return {"<no line total>"};
  auto to = std::find_if(from + 1, lines.end(), [](const std::string& l) {
    return l.empty() || l == "Calling PKZIP" || l.starts_with("USAGE:");
  });
  return LineList(from + 1, to);
}

// The message line of Fail: the line before the 8 lines of the notice.
std::string FailMessage(const std::string& out) {
  LineList lines = Lines(out);
  return lines.size() >= 9 ? lines[lines.size() - 9] : "<too short>";
}

// The recording archiver stand-in as bin/PKZIP.EXE, run bit set.
void InstallRecordingPkzip(const TempTree& tree) {
  std::ifstream in(std::string(TALYPACK_SOURCE_DIR) + "/tests/e2e/fixtures/recording_pkzip.sh");
  std::ostringstream script;
  script << in.rdbuf();
  tree.Write("bin/PKZIP.EXE", script.str());
  tree.Chmod("bin/PKZIP.EXE", 0755);
}

std::string PathWithBin(const TempTree& tree) {
  return "PATH=" + tree.PathOf("bin") + ":/usr/bin:/bin";
}

void LayOutWorkedExample(const TempTree& tree, const std::string& dir = "") {
  tree.Write(dir + "MAIN.PAS", "USES CRT, UTIL;\r\n{$I DEFS.INC}\r\n");
  tree.Write(dir + "UTIL.PAS", "USES DOS, TOOLS;\r\n");
  tree.Write(dir + "UTIL.TPU", "compiled");
  tree.Write(dir + "DEFS.INC", "");
  tree.Write(dir + "TOOLS.PAS", "{$I TOOLS.INC}\r\n");
  tree.Write(dir + "TOOLS.INC", "");
}

const LineList kWorkedEntries = {"MAIN.TPU not found.", "ADDING: MAIN.PAS", "ADDING: UTIL.PAS",
                                 "ADDING: UTIL.TPU",    "ADDING: DEFS.INC", "TOOLS.TPU not found.",
                                 "ADDING: TOOLS.PAS",   "ADDING: TOOLS.INC"};

TEST(PackList, WorkedExampleWritesTheSixLinesTheArchiverReads) {
  TempTree tree;
  LayOutWorkedExample(tree);
  InstallRecordingPkzip(tree);
  RunResult run = RunTalypack(tree.Path(), {"main", "/t"}, {PathWithBin(tree)});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(EntryLines(run.out), kWorkedEntries);
  EXPECT_EQ(tree.Read("pkzip.list"),
            "MAIN.PAS\r\nUTIL.PAS\r\nUTIL.TPU\r\nDEFS.INC\r\nTOOLS.PAS\r\nTOOLS.INC\r\n");
  EXPECT_FALSE(tree.Exists("TALYPACK.DAT"));
}

TEST(PackList, WorkedExampleUnderLogWritesNothing) {
  TempTree tree;
  LayOutWorkedExample(tree);
  RunResult run = RunTalypack(tree.Path(), {"main", "/t", "/l"});
  EXPECT_EQ(run.exitCode, 0);
  LineList logged = kWorkedEntries;
  for (std::string& line : logged) {
    if (line.starts_with("ADDING: ")) line = "LOG: " + line;
  }
  EXPECT_EQ(EntryLines(run.out), logged);
  EXPECT_FALSE(tree.Exists("TALYPACK.DAT"));
  EXPECT_EQ(Lines(run.out).back(), "code for inclusion in your own programs.");
}

TEST(PackList, EntriesFoundOnARealDisk) {
  TempTree tree;
  // Lower case on disk: DOS names find their files whatever the case.
  tree.Write("main.pas", "USES UTIL, LIB\\TOOLS;\r\n{TALLYPACK INCLUDE: DOCS, *.TXT, *.DOC}\r\n");
  tree.Write("util.tpu", "compiled");
  tree.Write("lib/tools.pas", "");
  tree.Write("Read.Me.txt", "");
  tree.MakeDirectory("docs");
  RunResult run = RunTalypack(tree.Path(), {"MAIN", "/L"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(EntryLines(run.out),
            (LineList{"LOG: ADDING: MAIN.PAS", "UTIL.PAS not found.", "LOG: ADDING: UTIL.TPU",
                      "LOG: ADDING: LIB\\TOOLS.PAS", "LOG: ADDING: DOCS", "LOG: ADDING: *.TXT",
                      "*.DOC not found.", "LOG: ADDING: *.TPU"}));
}

// One source with CR LF line ends, one with LF alone, as many of today's
// checkouts have, and one with CR alone; each spreads its uses clause over
// lines and includes a file with the same line ends.
TEST(PackList, SourcesWithEveryKindOfLineEndArePackedWhole) {
  TempTree tree;
  tree.Write(
      "MAIN.PAS",
      "PROGRAM MAIN;\r\nUSES CRT,\r\n  LFU,\r\n  CRU;\r\n{$I MAIN.INC}\r\nBEGIN\r\nEND.\r\n");
  tree.Write("MAIN.INC", "CONST A = 1;\r\n");
  tree.Write("lfu.pas",
             "unit LfU;\ninterface\nuses Dos,\n  LfDep;\n{$I lf.inc}\nimplementation\nend.\n");
  tree.Write("lf.inc", "const B = 2;\n");
  tree.Write("lfdep.pas", "unit LfDep;\nend.\n");
  tree.Write("CRU.PAS", "UNIT CRU;\rINTERFACE\rUSES CRDEP,\r  PRINTER;\r(*$I CR.INC*)\rEND.\r");
  tree.Write("CR.INC", "CONST C = 3;\r");
  tree.Write("CRDEP.PAS", "UNIT CRDEP;\rEND.\r");
  InstallRecordingPkzip(tree);
  RunResult run = RunTalypack(tree.Path(), {"MAIN"}, {PathWithBin(tree)});
  EXPECT_EQ(run.exitCode, 0);
  const LineList files = {"MAIN.PAS",  "LFU.PAS", "CRU.PAS",   "MAIN.INC",
                          "LFDEP.PAS", "LF.INC",  "CRDEP.PAS", "CR.INC"};
  LineList expected = BannerLines();
  expected.insert(expected.end(),
                  {"SOURCE    : MAIN.PAS<<<", "ZIP parms : <<<", "fLog      : FALSE",
                   "fTPU      : FALSE", "ZipName   : MAIN<<<"});
  for (const std::string& file : files) expected.push_back("PROCESSING: " + file);
  expected.push_back("Total Lines read=27");  // 7 + 7 + 6 + 1 + 2 + 1 + 2 + 1
  for (const std::string& file : files) expected.push_back("ADDING: " + file);
  expected.insert(expected.end(), {"Calling PKZIP", ""});
  const LineList notice = NoticeLines();
  expected.insert(expected.end(), notice.begin(), notice.end());
  EXPECT_EQ(run.out, CrLf(expected));
  EXPECT_EQ(tree.Read("pkzip.list"), CrLf(files));
}

// A name ending in "\" names no file, though the directory before it exists:
// as a special include name it is missing (and so is the ".TPU" tried in its
// place); as an include name it gets ".PAS"; a name that only the cut at 79
// characters ends in "\" cannot be opened.
TEST(PackList, NamesEndingInABackslashAreNotFound) {
  TempTree tree;
  const std::string longDirectory(78, 'D');
  tree.MakeDirectory("lib");
  tree.MakeDirectory("work/sub");
  tree.MakeDirectory("work/" + longDirectory);
  tree.Write("work/" + longDirectory + "/X.INC", "");
  tree.Write("work/MAIN.PAS",
             "{TALLYPACK INCLUDE: SUB\\, ..\\LIB\\}\r\n{$I SUB\\}\r\n{$I ..\\LIB\\}\r\n"
             "{$I " +
                 longDirectory + "\\X.INC}\r\n");
  InstallRecordingPkzip(tree);
  RunResult run = RunTalypack(tree.PathOf("work"), {"MAIN"}, {PathWithBin(tree)});
  EXPECT_EQ(run.exitCode, 0);
  const std::string cutName = longDirectory + "\\X";  // the 80 characters a listed name keeps
  LineList lines = Lines(run.out);
  LineList scan(std::find(lines.begin(), lines.end(), "PROCESSING: MAIN.PAS"), lines.end());
  scan.resize(std::min<std::size_t>(scan.size(), 4));
  EXPECT_EQ(scan, (LineList{"PROCESSING: MAIN.PAS", "PROCESSING: SUB\\.PAS not found.",
                            "PROCESSING: ..\\LIB\\.PAS not found.",
                            "PROCESSING: " + cutName + " not found."}));
  EXPECT_EQ(EntryLines(run.out),
            (LineList{"ADDING: MAIN.PAS", "SUB\\ not found.", ".TPU not found.",
                      "..\\LIB\\ not found.", ".TPU not found.", "SUB\\.PAS not found.",
                      ".TPU not found.", "..\\LIB\\.PAS not found.", ".TPU not found.",
                      cutName + " not found.", "X.TPU not found."}));
  EXPECT_EQ(tree.Read("work/pkzip.list"), CrLf({"MAIN.PAS"}));
}

// A name that begins with two separators is a network path, as on Windows:
// it is never looked up, not even as the absolute path Linux would read it
// as ("//TMP/X" as "/TMP/X"), and is a missing directory (3). A "//"
// comment inside a uses clause gives such a name.
TEST(PackList, NetworkPathsAreNeverLookedUp) {
  TempTree tree;
  tree.Write("work/UNIT.PAS", "unit U;\r\n");
  tree.Write("work/README.DOC", "read me\r\n");
  std::string fromRoot = tree.PathOf("work");
  std::replace(fromRoot.begin(), fromRoot.end(), '/', '\\');
  for (char& c : fromRoot) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  ASSERT_EQ(fromRoot.front(), '\\');
  const std::string unit = "\\" + fromRoot + "\\UNIT.PAS";
  const std::string readme = "/" + fromRoot + "\\README.DOC";
  tree.Write("work/MAIN.PAS", "uses A, //\r\n  Util;\r\n{$I " + unit +
                                  "}\r\n{TALLYPACK INCLUDE: " + readme + "}\r\n");
  InstallRecordingPkzip(tree);
  RunResult run = RunTalypack(tree.PathOf("work"), {"MAIN"}, {PathWithBin(tree)});
  EXPECT_EQ(run.exitCode, 0) << run.out;
  LineList lines = Lines(run.out);
  LineList scan(std::find(lines.begin(), lines.end(), "PROCESSING: MAIN.PAS"), lines.end());
  scan.resize(std::min<std::size_t>(scan.size(), 5));
  EXPECT_EQ(scan, (LineList{"PROCESSING: MAIN.PAS", "PROCESSING: A.PAS not found.",
                            "PROCESSING: //.PAS IOErr=3", "PROCESSING: UTIL.PAS not found.",
                            "PROCESSING: " + unit + " IOErr=3"}));
  EXPECT_EQ(std::count(lines.begin(), lines.end(), readme + " not found."), 1) << run.out;
  EXPECT_EQ(tree.Read("work/pkzip.list"), CrLf({"MAIN.PAS"}));
  EXPECT_FALSE(tree.Exists("work/TALYPACK.DAT"));

  // Nor is the main source looked up by such a name.
  RunResult named =
      RunTalypack(tree.PathOf("work"), {"\\" + fromRoot + "\\MAIN"}, {PathWithBin(tree)});
  EXPECT_EQ(named.exitCode, 7) << named.out;
  EXPECT_NE(named.out.find("MAIN.PASIOErr of 3 while opening source.\r\n"), std::string::npos)
      << named.out;
  EXPECT_FALSE(tree.Exists("work/TALYPACK.DAT"));
}

TEST(PackList, AReadOnlyDirectoryEndsWithIOErr5) {
  TempTree tree;
  tree.Write("ro/MAIN.PAS", "");
  tree.Chmod("ro", 0555);
  RunOptions options;
  options.cwd = tree.PathOf("ro");
  options.args = {"MAIN"};
  options.fAsNobody = true;
  RunResult run = RunProgram(options);
  EXPECT_EQ(FailMessage(run.out), "TALYPACK: IOErr of 5 encountered!");
  EXPECT_EQ(run.exitCode, 5);
  EXPECT_FALSE(tree.Exists("ro/TALYPACK.DAT"));
}

TEST(PackList, AFullDiskEndsWithIOErr101) {
  TempTree tree;
  tree.Write("MAIN.PAS", "{TALLYPACK INCLUDE: README.TXT}\r\n");
  tree.Write("README.TXT", "");
  RunOptions options;
  options.cwd = tree.Path();
  options.args = {"MAIN"};
  options.fileSizeLimit = 12;  // "MAIN.PAS" fits, "README.TXT" does not
  RunResult run = RunProgram(options);
  EXPECT_EQ(FailMessage(run.out), "TALYPACK: IOErr of 101 encountered!");
  EXPECT_EQ(run.exitCode, 5);
  LineList lines = Lines(run.out);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Calling PKZIP"), 0);
}

}  // namespace
}  // namespace e2e
