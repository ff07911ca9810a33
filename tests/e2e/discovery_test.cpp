// Dependency discovery through the built binary on real directories: the
// progress lines of the scan, files in any letter case on disk, files that
// cannot be opened, and source that no compiler would accept.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace e2e {
namespace {

constexpr std::size_t kLinesBeforeScan = 4 + 5;  // banner and settings echo

// The scan's console lines: from the main source's progress line through the
// line total.
std::vector<std::string> ScanLines(const RunResult& run) {
  std::vector<std::string> lines = Lines(run.out);
  if (lines.size() <= kLinesBeforeScan) return {};
  auto from = lines.begin() + kLinesBeforeScan;
  auto total = std::find_if(from, lines.end(), [](const std::string& line) {
    return line.rfind("Total Lines read=", 0) == 0;
  });
  if (total == lines.end()) return {};
  return std::vector<std::string>(from, total + 1);
}

TEST(Discovery, WorkedExample) {
  TempTree tree;
  tree.Write("MAIN.PAS", "USES CRT, UTIL;\r\n{$I DEFS.INC}\r\n");
  tree.Write("UTIL.PAS", "USES DOS, TOOLS;\r\n");
  tree.Write("TOOLS.PAS", "{$I TOOLS.INC}\r\n");
  tree.Write("DEFS.INC", "CONST X = 1;\r\n");
  tree.Write("TOOLS.INC", "");
  RunResult run = RunTalypack(tree.Path(), {"MAIN", "/L"});
  EXPECT_EQ(ScanLines(run), (std::vector<std::string>{
                                "PROCESSING: MAIN.PAS",
                                "PROCESSING: UTIL.PAS",
                                "PROCESSING: DEFS.INC",
                                "PROCESSING: TOOLS.PAS",
                                "PROCESSING: TOOLS.INC",
                                "Total Lines read=5",
                            }))
      << run.out;
  EXPECT_EQ(run.exitCode, 0);
}

TEST(Discovery, FindsFilesWhateverTheirLetterCaseOnDisk) {
  TempTree tree;
  tree.Write("main.pas", "uses Util;\r\n");
  tree.Write("util.pas", "{$I Defs.Inc}\r\nUSES sub\\Tools;\r\n");
  tree.Write("Defs.Inc", "(*$i more.INC*)\r\n");
  tree.Write("MORE.inc", "");
  tree.Write("Sub/TOOLS.Pas", "x := 1;\r\n");
  RunResult run = RunTalypack(tree.Path(), {"main", "/L"});
  EXPECT_EQ(ScanLines(run), (std::vector<std::string>{
                                "PROCESSING: MAIN.PAS",
                                "PROCESSING: UTIL.PAS",
                                "PROCESSING: DEFS.INC",
                                "PROCESSING: SUB\\TOOLS.PAS",
                                "PROCESSING: MORE.INC",
                                "Total Lines read=5",
                            }))
      << run.out;
  EXPECT_EQ(run.exitCode, 0);
}

TEST(Discovery, FilesThatCannotBeOpenedAreReportedOnTheirLine) {
  TempTree tree;
  tree.Write("MAIN.PAS", "USES UTIL, NODIR\\LIB;\r\n{$I INC}\r\n");
  tree.MakeDirectory("INC.PAS");  // a directory where a file is expected
  RunResult run = RunTalypack(tree.Path(), {"MAIN", "/L"});
  EXPECT_EQ(ScanLines(run), (std::vector<std::string>{
                                "PROCESSING: MAIN.PAS",
                                "PROCESSING: UTIL.PAS not found.",
                                "PROCESSING: NODIR\\LIB.PAS IOErr=3",
                                "PROCESSING: INC.PAS IOErr=5",
                                "Total Lines read=2",
                            }))
      << run.out;
  EXPECT_EQ(run.exitCode, 0);
}

// Bytes of every value. Without ^Z the whole of it is read as lines (a ^Z
// ends the readable text, as binary files often have one early).
std::string Noise(std::size_t size, bool fWithCtrlZ) {
  std::string bytes(size, '\0');
  std::uint32_t state = 12345;
  for (char& byte : bytes) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<char>(state >> 24);
    if (!fWithCtrlZ && byte == '\x1A') byte = '\x1B';
  }
  return bytes;
}

// Each case must be scanned exactly once (the main source a second time, as
// a file names it), and the run must end as usual.
TEST(Discovery, BadInputIsScannedOnceAndTheRunEndsNormally) {
  TempTree tree;
  tree.Write("MAIN.PAS", "USES SELF, NULS, LONG, BACK;\r\n{$I NOISE.BIN}\r\n{$I NOISE.EXE}\r\n");
  tree.Write("SELF.PAS", "USES SELF;\r\n{$I SELF.PAS}\r\n");
  const char nuls[] = "USES\0NUL1, NUL2;\r\nX := '\0';\r\n";
  tree.Write("NULS.PAS", std::string(nuls, sizeof nuls - 1));
  tree.Write("LONG.PAS", std::string(10000, 'A') + "\r\nUSES LONG1;\r\nUSES LONG2;" +
                             std::string(10000, ' ') + "\r\n");
  tree.Write("BACK.PAS", "USES MAIN, OPEN;\r\n");
  tree.Write("OPEN.PAS", "USES LAST,\r\n{ never closed\r\n");
  tree.Write("NOISE.BIN", Noise(200000, true));
  tree.Write("NOISE.EXE", Noise(200000, false));
  RunResult run = RunTalypack(tree.Path(), {"MAIN", "/L"});
  ASSERT_EQ(run.signal, 0);
  EXPECT_EQ(run.exitCode, 0);
  std::vector<std::string> scan = ScanLines(run);
  ASSERT_FALSE(scan.empty()) << run.out;
  auto count = [&](const std::string& line) { return std::count(scan.begin(), scan.end(), line); };
  EXPECT_EQ(count("PROCESSING: MAIN.PAS"), 2);
  for (const char* once : {"PROCESSING: SELF.PAS", "PROCESSING: NULS.PAS", "PROCESSING: LONG.PAS",
                           "PROCESSING: BACK.PAS", "PROCESSING: OPEN.PAS", "PROCESSING: NOISE.BIN",
                           "PROCESSING: NOISE.EXE", "PROCESSING: NUL1.PAS not found.",
                           "PROCESSING: NUL2.PAS not found.", "PROCESSING: LONG1.PAS not found.",
                           "PROCESSING: LONG2.PAS not found."}) {
    EXPECT_EQ(count(once), 1) << once;
  }
  // The uses clause and the comment left open by the last source file
  // carry on into the noise and past the end of the run, without a report.
  std::vector<std::string> lines = Lines(run.out);
  EXPECT_EQ(lines.back(), NoticeLines().back());
}

TEST(Discovery, ThousandsOfFilesNamingEachOtherAreEachScannedOnce) {
  constexpr int kCount = 2000;
  TempTree tree;
  auto nameOf = [](int i) { return "F" + std::to_string(i); };
  tree.Write("MAIN.PAS", "USES F0;\r\n");
  for (int i = 0; i < kCount; ++i) {
    tree.Write(nameOf(i) + ".pas", "uses " + nameOf((i + 1) % kCount) + ", " + nameOf(i) +
                                       ",\r\n  MAIN, " + nameOf(kCount - 1 - i) + ";\r\n");
  }
  RunResult run = RunTalypack(tree.Path(), {"MAIN", "/L"});
  EXPECT_EQ(run.exitCode, 0);
  std::vector<std::string> scan = ScanLines(run);
  ASSERT_EQ(scan.size(), 1u + kCount + 1u + 1u) << "main, the files, main again, the total";
  std::vector<std::string> files(scan.begin() + 1, scan.end() - 1);
  std::sort(files.begin(), files.end());
  std::vector<std::string> expected;
  for (int i = 0; i < kCount; ++i) expected.push_back("PROCESSING: " + nameOf(i) + ".PAS");
  expected.push_back("PROCESSING: MAIN.PAS");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(files, expected);
  EXPECT_EQ(scan.back(), "Total Lines read=" + std::to_string(1 + 2 * kCount + 1));
}

// The total is a 16-bit count, as on DOS: a tree of 68,954 lines shows
// 68,954 - 65,536.
TEST(Discovery, TheLineTotalCountsModulo65536) {
  TempTree tree;
  std::string main = "uses Part;\r\n";
  for (int i = 1; i < 40000; ++i) main += "x := 1;\r\n";
  std::string part = "unit Part;\r\n";
  for (int i = 1; i < 28954; ++i) part += "y := 2;\r\n";
  tree.Write("MAIN.PAS", main);
  tree.Write("PART.PAS", part);
  RunResult run = RunTalypack(tree.Path(), {"MAIN", "/L"});
  EXPECT_EQ(run.exitCode, 0);
  std::vector<std::string> scan = ScanLines(run);
  ASSERT_FALSE(scan.empty()) << run.out;
  EXPECT_EQ(scan.back(), "Total Lines read=3418");
}

// The list takes memory as it grows; when the system has no more to give,
// the run ends at once with 203 after a line of its own.
TEST(Discovery, AListThatOutgrowsMemoryEndsTheRunWith203) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer cannot run under an address-space limit";
#endif
  constexpr int kNames = 800000;  // far more nodes than 64 MiB can hold
  std::string source;
  for (int i = 0; i < kNames;) {
    std::string line = "USES N" + std::to_string(i++);
    for (int k = 0; k < 25 && i < kNames; ++k) line += ", N" + std::to_string(i++);
    source += line + ";\r\n";
  }
  TempTree tree;
  tree.Write("MAIN.PAS", source);
  RunOptions options;
  options.args = {"MAIN", "/L"};
  options.cwd = tree.Path();
  options.addressSpaceLimit = 64ul * 1024 * 1024;
  RunResult run = RunProgram(options);
  EXPECT_EQ(run.exitCode, 203) << run.out.substr(0, 2000);
  std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), kLinesBeforeScan + 2);
  EXPECT_EQ(lines[kLinesBeforeScan], "PROCESSING: MAIN.PAS");
  EXPECT_EQ(lines.back().rfind("TALYPACK: ", 0), 0u) << lines.back();
  EXPECT_EQ(run.out.substr(run.out.size() - 2), "\r\n");
}

}  // namespace
}  // namespace e2e
