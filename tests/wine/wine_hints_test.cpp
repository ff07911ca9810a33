// The hints on standard error and TALYPACK_DIRS with talypack.exe under
// wine: the fixture tree of the Linux runs gives the same standard error
// lines, console and list, through the Windows standard error handle.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e/harness.h"
#include "e2e/hints_fixture.h"
#include "wine/wine_run.h"

namespace wine {
namespace {

using e2e::TempTree;

TEST(WineHints, WithoutFoldersAsOnLinux) {
  TempTree tree;
  e2e::LayOutHintsTree(tree);
  e2e::RunOptions options = TalypackOptions(tree.PathOf("PROJ/WORK"), "main /L");
  options.env.push_back("TALYPACK_DIRS");
  e2e::RunResult windows = e2e::RunProgram(options);
  e2e::RunResult linux =
      e2e::RunTalypack(tree.PathOf("PROJ/WORK"), {"main", "/l"}, {"TALYPACK_DIRS"});
  EXPECT_EQ(windows.exitCode, 0);
  EXPECT_EQ(e2e::Lines(windows.err), e2e::HintsWithoutFolders());
  EXPECT_EQ(windows.out, linux.out);
}

TEST(WineHints, FoldersFindUnitsAndIncludesAsOnLinux) {
  TempTree tree;
  e2e::LayOutHintsTree(tree);
  InstallStandIn(tree.PathOf("PROJ/WORK/PKZIP.EXE"));
  e2e::RunOptions options = TalypackOptions(tree.PathOf("PROJ/WORK"), "main /T");
  options.env.push_back(e2e::kHintsFolders);
  e2e::RunResult run = e2e::RunProgram(options);
  EXPECT_EQ(run.exitCode, 0);
  std::vector<std::string> lines = e2e::Lines(run.out);
  auto first = std::find(lines.begin(), lines.end(), "PROCESSING: MAIN.PAS");
  auto calling = std::find(lines.begin(), lines.end(), "Calling PKZIP");
  ASSERT_NE(calling, lines.end());
  EXPECT_EQ(std::vector<std::string>(first, calling + 1), e2e::ConsoleWithFolders());
  EXPECT_EQ(tree.Read("PROJ/WORK/pkzip.list"), e2e::ListWithFolders());
  EXPECT_EQ(e2e::Lines(run.err), e2e::HintsWithFolders());
}

// Without a standard error the hints go nowhere, never into a file the run
// writes.
TEST(WineHints, AClosedStandardErrorTakesNoHintIntoAFile) {
  TempTree tree;
  tree.Write("MAIN.PAS", "uses Gone;\r\n{$L ASMCODE}\r\n");
  InstallStandIn(tree.PathOf("PKZIP.EXE"));
  e2e::RunOptions options = TalypackOptions(tree.Path(), "main");
  options.fStderrClosed = true;
  e2e::RunResult run = e2e::RunProgram(options);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(tree.Read("pkzip.list"), "MAIN.PAS\r\n");
}

// The Windows build keeps its archiver in libexec\talypack beside bin\, as
// the Linux one does: a run that finds none names it on standard error.
TEST(WineHints, NoArchiverNamesTheBuildsArchiverDirectory) {
  TempTree tree;
  tree.Write("MAIN.PAS", "");
  e2e::RunResult run = RunTalypackExe(tree.Path(), "main");
  EXPECT_EQ(run.exitCode, 6);
  EXPECT_EQ(run.err, "talypack: this installation's archiver PKZIP.EXE is in " +
                         ZPath(WindowsBuild() + "/libexec/talypack") +
                         ": add that directory to PATH\r\n");
}

}  // namespace
}  // namespace wine
