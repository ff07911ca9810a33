// The hints on standard error in trees laid out as projects keep their
// files (tests/e2e/project_hints_cases.h), through the built binary: the
// exact lines of each, and standard output, the list and the archiver's
// arguments byte for byte the same without a standard error at all.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/harness.h"
#include "e2e/project_hints_cases.h"

namespace e2e {
namespace {

std::string StandIn() {
  std::ifstream in(std::string(TALYPACK_SOURCE_DIR) + "/tests/e2e/fixtures/recording_pkzip.sh");
  std::ostringstream script;
  script << in.rdbuf();
  return script.str();
}

struct Outcome {
  RunResult run;
  std::string list;
  std::string args;
};

Outcome RunCase(const TempTree& tree, const ProjectHintsCase& c, bool fStderrClosed) {
  RunOptions options;
  options.cwd = tree.PathOf(c.cwd);
  options.args = c.args;
  options.env = {"TALYPACK_DIRS"};
  options.env.insert(options.env.end(), c.env.begin(), c.env.end());
  options.fStderrClosed = fStderrClosed;
  Outcome outcome{RunProgram(options), tree.Read(c.cwd + "/pkzip.list"),
                  tree.Read(c.cwd + "/pkzip.args")};
  return outcome;
}

TEST(ProjectHints, EachTreeGetsItsLinesAndNothingElseChanges) {
  for (const ProjectHintsCase& c : ProjectHintsCases()) {
    SCOPED_TRACE(c.label);
    TempTree tree;
    for (const auto& [name, bytes] : c.files) tree.Write(name, bytes);
    if (!c.archived.empty()) {
      ASSERT_TRUE(MakeOldArchive(tree, c.cwd, c.archived));
    }
    if (c.fArchiver) {
      tree.Write(c.cwd + "/PKZIP.EXE", StandIn());
      tree.Chmod(c.cwd + "/PKZIP.EXE", 0755);
    }
    Outcome hinted = RunCase(tree, c, false);
    EXPECT_EQ(hinted.run.exitCode, c.exitCode);
    EXPECT_EQ(Lines(hinted.run.err), c.hints);
    Outcome quiet = RunCase(tree, c, true);
    EXPECT_EQ(quiet.run.exitCode, c.exitCode);
    EXPECT_EQ(quiet.run.out, hinted.run.out);
    EXPECT_EQ(quiet.list, hinted.list);
    EXPECT_EQ(quiet.args, hinted.args);
    if (c.fArchiver) {
      EXPECT_NE(hinted.list, "<missing>");
    }
  }
}

// Following the advice of one run (the folders it names, the special
// include it gives) leaves nothing more to say: the files the folders bring
// in were followed before the advice was given.
TEST(ProjectHints, OneRoundOfAdviceLeavesNothingToSay) {
  TempTree tree;
  const ProjectHintsCase c = ProjectHintsCases()[2];
  for (const auto& [name, bytes] : c.files) tree.Write(name, bytes);
  tree.Write("G/P/SRC/MAIN.PAS", "{TALLYPACK INCLUDE: ..\\UNITS\\FASTA.OBJ}\r\nuses A;\r\n");
  RunResult run =
      RunTalypack(tree.PathOf(c.cwd), {"main", "/l"}, {"TALYPACK_DIRS=..\\UNITS;..\\..\\LIB"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("LOG: ADDING: ..\\..\\LIB\\B.INC"), std::string::npos);
}

}  // namespace
}  // namespace e2e
