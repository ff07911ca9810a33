// What a build of the archive would still miss, said on standard error by
// the built binary: linked files, where missing files lie, unit folders
// through TALYPACK_DIRS, the count; and where this installation keeps its
// archiver when none is found. Standard output stays what it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/harness.h"
#include "e2e/hints_fixture.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

std::string StandIn() {
  std::ifstream in(std::string(TALYPACK_SOURCE_DIR) + "/tests/e2e/fixtures/recording_pkzip.sh");
  std::ostringstream script;
  script << in.rdbuf();
  return script.str();
}

std::string PathTo(const TempTree& tree, const char* dir) {
  return "PATH=" + tree.PathOf(dir) + ":/usr/bin:/bin";
}

TEST(BuildHints, WithoutFoldersTheHintsSayWhatIsMissingAndWhere) {
  TempTree tree;
  LayOutHintsTree(tree);
  RunResult unset = RunTalypack(tree.PathOf("PROJ/WORK"), {"main", "/l"}, {"TALYPACK_DIRS"});
  EXPECT_EQ(unset.exitCode, 0);
  EXPECT_EQ(Lines(unset.err), HintsWithoutFolders());
  EXPECT_EQ(unset.out.find("talypack:"), std::string::npos) << "hints stay off standard output";
  // On one core the run scans every file itself; on more, workers scan
  // ahead and the run replays what they found: the same either way.
  RunOptions oneCore;
  oneCore.cwd = tree.PathOf("PROJ/WORK");
  oneCore.args = {"main", "/l"};
  oneCore.env = {"TALYPACK_DIRS"};
  oneCore.cores = 1;
  RunResult alone = RunProgram(oneCore);
  EXPECT_EQ(alone.out, unset.out);
  EXPECT_EQ(alone.err, unset.err);
  // Empty is unset: the same run, byte for byte.
  RunResult empty = RunTalypack(tree.PathOf("PROJ/WORK"), {"main", "/l"}, {"TALYPACK_DIRS="});
  EXPECT_EQ(empty.out, unset.out);
  EXPECT_EQ(empty.err, unset.err);
  EXPECT_EQ(empty.exitCode, 0);
}

TEST(BuildHints, FoldersFindUnitsAndIncludesAndTheArchiveHoldsThemOnce) {
  TempTree tree;
  LayOutHintsTree(tree);
  tree.Write("bin/PKZIP.EXE", StandIn());
  tree.Chmod("bin/PKZIP.EXE", 0755);
  // The host's own "/" reads as DOS's "\".
  for (const char* folders : {kHintsFolders, "TALYPACK_DIRS=../units;UNITS;;Inc"}) {
    SCOPED_TRACE(folders);
    RunResult run =
        RunTalypack(tree.PathOf("PROJ/WORK"), {"main", "/t"}, {PathTo(tree, "bin"), folders});
    EXPECT_EQ(run.exitCode, 0);
    std::vector<std::string> lines = Lines(run.out);
    auto first = std::find(lines.begin(), lines.end(), "PROCESSING: MAIN.PAS");
    auto calling = std::find(lines.begin(), lines.end(), "Calling PKZIP");
    ASSERT_NE(calling, lines.end());
    EXPECT_EQ(std::vector<std::string>(first, calling + 1), ConsoleWithFolders());
    EXPECT_EQ(tree.Read("PROJ/WORK/pkzip.list"), ListWithFolders());
    EXPECT_EQ(tree.Read("PROJ/WORK/pkzip.args"), "MAIN\n@TALYPACK.DAT\n");
    EXPECT_EQ(Lines(run.err), HintsWithFolders());
  }
}

// Where both meet, the hints come after the list's lines and before the
// archiver's, and again as the very last lines.
TEST(BuildHints, TheHintsComeBeforeTheArchiverAndAgainAtTheEnd) {
  TempTree tree;
  LayOutHintsTree(tree);
  tree.Write("bin/PKZIP.EXE", StandIn());
  tree.Chmod("bin/PKZIP.EXE", 0755);
  RunOptions options;
  options.cwd = tree.PathOf("PROJ/WORK");
  options.args = {"main", "/t"};
  options.env = {PathTo(tree, "bin"), kHintsFolders};
  options.fStderrToStdout = true;
  std::vector<std::string> lines = Lines(RunProgram(options).out);
  std::vector<std::string> hints = HintsWithFolders();
  std::vector<std::string> once(hints.begin(), hints.begin() + hints.size() / 2);
  auto calling = std::find(lines.begin(), lines.end(), "Calling PKZIP");
  ASSERT_GE(calling - lines.begin(), static_cast<long>(once.size()));
  EXPECT_EQ(std::vector<std::string>(calling - static_cast<long>(once.size()), calling), once);
  ASSERT_GE(lines.size(), once.size());
  EXPECT_EQ(std::vector<std::string>(lines.end() - static_cast<long>(once.size()), lines.end()),
            once);
  EXPECT_EQ(lines[lines.size() - once.size() - 1], "code for inclusion in your own programs.");
}

// Without a standard error, descriptor 2 is the first one a file the run
// opens takes: the list file must get its names and nothing else.
TEST(BuildHints, AClosedStandardErrorTakesNoHintIntoAFile) {
  TempTree tree;
  tree.Write("MAIN.PAS", "uses Gone;\r\n{$L ASMCODE}\r\n");
  tree.Write("PKZIP.EXE", StandIn());
  tree.Chmod("PKZIP.EXE", 0755);
  RunOptions options;
  options.cwd = tree.Path();
  options.args = {"main"};
  options.fStderrClosed = true;
  RunResult run = RunProgram(options);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(tree.Read("pkzip.list"), "MAIN.PAS\r\n");
}

TEST(BuildHints, NothingToSayWritesNothing) {
  TempTree tree;
  // Linked files that a wildcard of the list takes in; a switch; a comment.
  tree.Write(
      "MAIN.PAS",
      "uses Util;\r\n{$L ASMCODE}\r\n{$R+}\r\n{TALLYPACK INCLUDE: *.OBJ}\r\n{ {$L OLD} }\r\n");
  tree.Write("UTIL.PAS", "{$L FAST.OBJ}\r\n");
  tree.Write("ASMCODE.OBJ", "obj");
  tree.Write("FAST.OBJ", "obj");
  RunResult run = RunTalypack(tree.Path(), {"main", "/l"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");
}

// With no archiver on PATH the run ends as it always has; standard error
// says where this installation keeps its own, when it keeps one.
TEST(BuildHints, NoArchiverNamesTheInstallationsArchiverDirectory) {
  TempTree tree;
  tree.Write("MAIN.PAS", "");
  fs::path built = TALYPACK_BINARY;
  std::string libexec = (built.parent_path().parent_path() / "libexec" / "talypack").string();
  ASSERT_TRUE(fs::exists(libexec + "/PKZIP.EXE"));
  RunResult installed = RunTalypack(tree.Path(), {"main"}, {"PATH=/usr/bin:/bin"});
  EXPECT_EQ(installed.exitCode, 6);
  EXPECT_EQ(installed.err, "talypack: this installation's archiver PKZIP.EXE is in " + libexec +
                               ": add that directory to PATH\r\n");
  // A copy of the program with no archiver beside it says nothing more, and
  // its standard output is the same, byte for byte.
  tree.MakeDirectory("alone/bin");
  fs::copy_file(built, tree.PathOf("alone/bin/talypack"));
  RunOptions options;
  options.program = tree.PathOf("alone/bin/talypack");
  options.cwd = tree.Path();
  options.args = {"main"};
  options.env = {"PATH=/usr/bin:/bin"};
  RunResult alone = RunProgram(options);
  EXPECT_EQ(alone.exitCode, 6);
  EXPECT_EQ(alone.err, "");
  EXPECT_EQ(alone.out, installed.out);
  EXPECT_EQ(Lines(alone.out)[Lines(alone.out).size() - 9],
            "TALYPACK: PKZIP.EXE not found in directory or path!");
}

}  // namespace
}  // namespace e2e
