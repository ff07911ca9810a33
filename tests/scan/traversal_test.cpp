// The walk over the listed files on the simulated machine: progress lines,
// files that cannot be opened, names found during the walk, state carried
// from one file into the next.
#include "scan/traversal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scan/scan_fixture.h"

namespace talypack {
namespace {

class TraversalTest : public ScanFixture {
 protected:
  // Scans the lines as the driver scans the main source file.
  void ScanMain(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) ScanLine(scan_, ShortText(line), list_);
  }
  void ScanListedFiles() { talypack::ScanListedFiles(context_, scan_, reader_, list_); }
  std::vector<std::string> Console() const { return machine_.ConsoleLines(); }

  SourceReader reader_{machine_};
};

TEST_F(TraversalTest, WorkedExample) {
  machine_.AddFiles({{"UTIL.PAS", "USES DOS, TOOLS;\r\n"},
                     {"TOOLS.PAS", "{$I TOOLS.INC}\r\n"},
                     {"DEFS.INC", "CONST X = 1;\r\n"},
                     {"TOOLS.INC", ""}});
  ScanMain({"USES CRT, UTIL;", "{$I DEFS.INC}"});
  ASSERT_EQ(ListedNames(), (std::vector<std::string>{"UTIL.PAS", "DEFS.INC"}));
  ScanListedFiles();
  EXPECT_EQ(machine_.ConsoleBytes(),
            "PROCESSING: UTIL.PAS\r\nPROCESSING: DEFS.INC\r\nPROCESSING: TOOLS.PAS\r\n"
            "PROCESSING: TOOLS.INC\r\n");
  EXPECT_EQ(ListedNames(),
            (std::vector<std::string>{"UTIL.PAS", "DEFS.INC", "TOOLS.PAS", "TOOLS.INC"}));
  EXPECT_EQ(machine_.FilesRead(),
            (std::vector<std::string>{"UTIL.PAS", "DEFS.INC", "TOOLS.PAS", "TOOLS.INC"}));
  EXPECT_EQ(scan_.TotalLines, 2 + 3);
  EXPECT_EQ(machine_.OpenFileCount(), 0);
}

TEST_F(TraversalTest, NothingToWalkPrintsNothing) {
  ScanListedFiles();
  ScanMain({"{TALLYPACK INCLUDE: README.DOC, MAKE.BAT}", "{TALYPACK INCLUDE: UTIL.PAS}"});
  machine_.AddFile("UTIL.PAS", "USES NEVER;\r\n");
  ScanListedFiles();
  EXPECT_EQ(machine_.ConsoleBytes(), "");
  EXPECT_TRUE(machine_.FilesRead().empty()) << "explicit files are never opened";
  EXPECT_EQ(ListedNames(), (std::vector<std::string>{"README.DOC", "MAKE.BAT", "UTIL.PAS"}));
}

TEST_F(TraversalTest, FilesThatCannotBeOpenedAreReportedAndTheWalkGoesOn) {
  machine_.AddFiles({{"EMPTY.PAS", ""}, {"LAST.PAS", "USES LATE;\r\n"}});
  machine_.AddDirectory("ADIR.PAS");
  machine_.AddDrive('D');
  machine_.SetDriveNotReady('D');
  ScanMain({"USES UTIL, NODIR\\X, EMPTY, ADIR, D:REMOTE, LAST;"});
  ScanListedFiles();
  EXPECT_EQ(Console(), (std::vector<std::string>{
                           "PROCESSING: UTIL.PAS not found.",
                           "PROCESSING: NODIR\\X.PAS IOErr=3",
                           "PROCESSING: EMPTY.PAS",
                           "PROCESSING: ADIR.PAS IOErr=5",
                           "PROCESSING: D:REMOTE.PAS IOErr=152",
                           "PROCESSING: LAST.PAS",
                           "PROCESSING: LATE.PAS not found.",
                       }));
  // The files stay listed: the list-file writer tests them again.
  EXPECT_EQ(ListedNames().size(), 7u);
  EXPECT_EQ(machine_.OpenFileCount(), 0);
}

TEST_F(TraversalTest, EveryFileIsScannedOnceHoweverOftenItIsNamed) {
  machine_.AddFiles({{"A.PAS", "USES A, B;\r\n{$I A.PAS}\r\n"},
                     {"B.PAS", "USES A, B, C;\r\n"},
                     {"C.PAS", "USES A;\r\nUSES B;\r\nUSES C;\r\n"}});
  ScanMain({"USES A;"});
  ScanListedFiles();
  EXPECT_EQ(machine_.FilesRead(), (std::vector<std::string>{"A.PAS", "B.PAS", "C.PAS"}));
  EXPECT_EQ(ListedNames(), (std::vector<std::string>{"A.PAS", "B.PAS", "C.PAS"}));
}

// The main source file is no member of the list, so a file that names it
// makes it a node like any other, and it is scanned again.
TEST_F(TraversalTest, AFileThatNamesTheMainSourceMakesItANode) {
  machine_.AddFiles({{"MAIN.PAS", "USES UTIL;\r\n"}, {"UTIL.PAS", "USES MAIN;\r\n"}});
  ScanMain({"USES UTIL;"});
  ScanListedFiles();
  EXPECT_EQ(Console(), (std::vector<std::string>{"PROCESSING: UTIL.PAS", "PROCESSING: MAIN.PAS"}));
  EXPECT_EQ(ListedNames(), (std::vector<std::string>{"UTIL.PAS", "MAIN.PAS"}));
}

TEST_F(TraversalTest, OpenConstructsCarryIntoTheNextFile) {
  machine_.AddFiles({
      {"A.PAS", "USES B, C, D, E;\r\n"},
      {"B.PAS", "X := 1; { unclosed\r\n"},
      {"C.PAS", "USES X;\r\n} USES Y;\r\nUSES Z;\r\n"},
      {"D.PAS", "USES P,\r\n"},
      {"E.PAS", "UNIT Q;\r\n{TALLYPACK INCLUDE: R.DOC,\r\n"},
  });
  ScanMain({"USES A;"});
  ScanListedFiles();
  EXPECT_EQ(ListedNames(), (std::vector<std::string>{"A.PAS", "B.PAS", "C.PAS", "D.PAS", "E.PAS",
                                                     "Z.PAS", "P.PAS", "UNITQ.PAS", "R.DOC"}));
  EXPECT_TRUE(scan_.fInIncludeList) << "left open at the end of the run, without a report";
  EXPECT_EQ(scan_.TotalLines, 1 + 1 + 1 + 3 + 1 + 2 + 0 + 0 + 0);
}

TEST_F(TraversalTest, AFileAppendedAtTheLastNodeIsScannedWithWhatItNames) {
  machine_.AddFiles({{"ONE.PAS", "USES TWO;\r\n"},
                     {"TWO.PAS", "(*$I THREE.INC*)\r\n"},
                     {"THREE.INC", "{TALLYPACK INCLUDE: FOUR.TXT}\r\nUSES FIVE;"},
                     {"FIVE.PAS", ""}});
  ScanMain({"USES ONE;"});
  ScanListedFiles();
  EXPECT_EQ(Console(), (std::vector<std::string>{"PROCESSING: ONE.PAS", "PROCESSING: TWO.PAS",
                                                 "PROCESSING: THREE.INC", "PROCESSING: FIVE.PAS"}));
  EXPECT_EQ(ListedNames(),
            (std::vector<std::string>{"ONE.PAS", "TWO.PAS", "THREE.INC", "FOUR.TXT", "FIVE.PAS"}));
}

// A read failure ends the file as its end would: the lines before it count,
// the file is closed and the walk goes on.
TEST_F(TraversalTest, AReadFailureEndsThatFileOnly) {
  const std::string good = "USES GOOD;\r\n";
  machine_.AddFiles(
      {{"BAD.PAS", good + "USES NEVER;\r\n"}, {"GOOD.PAS", "USES LAST;\r\n"}, {"LAST.PAS", ""}});
  machine_.FailReadAfter("BAD.PAS", good.size());
  ScanMain({"USES BAD;"});
  ScanListedFiles();
  EXPECT_EQ(Console(), (std::vector<std::string>{"PROCESSING: BAD.PAS", "PROCESSING: GOOD.PAS",
                                                 "PROCESSING: LAST.PAS"}));
  EXPECT_EQ(machine_.OpenFileCount(), 0);
}

// A chain of files, each naming the next, itself and the first, the last
// one closing the ring.
TEST_F(TraversalTest, ThousandsOfFilesNamingEachOther) {
  constexpr int kCount = 3000;
  auto nameOf = [](int i) { return "F" + std::to_string(i); };
  for (int i = 0; i < kCount; ++i) {
    std::string body =
        "USES " + nameOf((i + 1) % kCount) + ", " + nameOf(i) + ",\r\n  " + nameOf(0) + ";\r\n";
    machine_.AddFile(nameOf(i) + ".PAS", body);
  }
  ScanMain({"USES F0;"});
  ScanListedFiles();
  std::vector<std::string> expected;
  for (int i = 0; i < kCount; ++i) expected.push_back(nameOf(i) + ".PAS");
  EXPECT_EQ(machine_.FilesRead(), expected);
  EXPECT_EQ(ListedNames(), expected);
  EXPECT_EQ(Console().size(), static_cast<std::size_t>(kCount));
  EXPECT_EQ(scan_.TotalLines, 1 + 2 * kCount);
}

}  // namespace
}  // namespace talypack
