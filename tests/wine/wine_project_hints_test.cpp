// The project trees of the Linux runs (tests/e2e/project_hints_cases.h)
// through talypack.exe under wine: the same standard error lines, and the
// same standard output, list and arguments without a standard error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/harness.h"
#include "e2e/project_hints_cases.h"
#include "wine/wine_run.h"

namespace wine {
namespace {

using e2e::TempTree;

struct Outcome {
  e2e::RunResult run;
  std::string list;
  std::string args;
};

Outcome RunCase(const TempTree& tree, const e2e::ProjectHintsCase& c, bool fStderrClosed) {
  e2e::RunOptions options = TalypackOptions(tree.PathOf(c.cwd), c.tail);
  options.env.push_back("TALYPACK_DIRS");
  options.env.insert(options.env.end(), c.env.begin(), c.env.end());
  options.fStderrClosed = fStderrClosed;
  return {e2e::RunProgram(options), tree.Read(c.cwd + "/pkzip.list"),
          tree.Read(c.cwd + "/pkzip.args")};
}

TEST(WineProjectHints, EachTreeGetsTheLinesOfLinux) {
  for (const e2e::ProjectHintsCase& c : e2e::ProjectHintsCases()) {
    SCOPED_TRACE(c.label);
    TempTree tree;
    for (const auto& [name, bytes] : c.files) tree.Write(name, bytes);
    if (!c.archived.empty()) {
      ASSERT_TRUE(e2e::MakeOldArchive(tree, c.cwd, c.archived));
    }
    if (c.fArchiver) InstallStandIn(tree.PathOf(c.cwd + "/PKZIP.EXE"));
    Outcome hinted = RunCase(tree, c, false);
    EXPECT_EQ(hinted.run.exitCode, c.exitCode);
    EXPECT_EQ(e2e::Lines(hinted.run.err), c.hints);
    Outcome quiet = RunCase(tree, c, true);
    EXPECT_EQ(quiet.run.out, hinted.run.out);
    EXPECT_EQ(quiet.list, hinted.list);
    EXPECT_EQ(quiet.args, hinted.args);
  }
}

}  // namespace
}  // namespace wine
