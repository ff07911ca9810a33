/*
 * Runs the whole tool on a simulated DOS machine and checks its last step, in which PKZIP is
 * found, run on the list file and its result turned into the exit code. A test first lays out
 * files, PATH and the child's result, then starts the tool, then reads back the child runs,
 * console lines, remaining files and handler calls. An archiver that fails gives 8 and its list is
 * erased. One that cannot be found gives 6 and one that cannot be loaded gives 5, and both leave
 * the list in place.
 */
#include "pack/archiver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pack_fixture.h"

namespace talypack {
namespace {

using dos::sim::ChildResult;
using dos::sim::SimulatedDos;

class Archiver : public PackFixture {
 protected:
  // C:\SRC\MYPROG.PAS run from C:\WORK, with PKZIP.EXE in C:\UTIL on PATH.
  void LayOutMyProg() {
    machine().AddFile("C:\\SRC\\MYPROG.PAS", "PROGRAM MYPROG;\r\n");
    // The current directory is neither the source's nor PKZIP's, so the tests can tell that the
    // list is made in the current directory while its entries carry full paths.
    machine().SetCurrentDirectory('C', "WORK");
    machine().AddFile("C:\\UTIL\\PKZIP.EXE", "MZ");
    machine().SetEnvironment({"PATH=C:\\UTIL"});
  }

  // Returns the tool's exit code. Files, environment and child result must be set before this
  // call, because the run is over when it returns.
  int RunWith(std::vector<std::string> params) {
    machine().SetParameters(std::move(params));
    return dos::sim::RunWholeTool(machine());
  }

  // The console lines from "Calling PKZIP" on.
  Lines FromCallingPkzip() {
    // Empty when the line was never printed, so callers check the size before they index the
    // result.
    Lines lines = machine().ConsoleLines();
    auto at = std::find(lines.begin(), lines.end(), "Calling PKZIP");
    return Lines(at, lines.end());
  }

  // The line after "Calling PKZIP" and the usage text: Fail's message.
  std::string FailMessage() {
    // Entry 0 is "Calling PKZIP", entries 1 to 10 are the usage text and entry 11 is the message.
    // A shorter ending gives the placeholder, so the comparison fails without reading past the
    // end.
    Lines ending = FromCallingPkzip();
    return ending.size() > 11 ? ending[11] : "<no message>";
  }
};

TEST_F(Archiver, RunsPkzipWithTheCommandTailAndErasesTheList) {
  struct Case {
    std::vector<std::string> params;
    std::string tail;
  };
  // The fixed part, "MYPROG @TALYPACK.DAT ", has 21 characters. With 120 more the tail would be
  // 141 long, so the cut at 126 leaves 105 of the p's.
  const std::string longParms(120, 'p');
  // The blank after the list name is there even without archiver parameters. Quotes may span
  // several parameters, as "-ex and -r" do.
  const Case cases[] = {
      {{"C:\\SRC\\MYPROG"}, "MYPROG @TALYPACK.DAT "},
      {{"C:\\SRC\\MYPROG", "\"-ex\""}, "MYPROG @TALYPACK.DAT -ex"},
      {{"C:\\SRC\\MYPROG", "\"-ex", "-r\""}, "MYPROG @TALYPACK.DAT -ex -r"},
      // The child gets only the first 126 characters of the tail.
      {{"C:\\SRC\\MYPROG", "\"" + longParms + "\""},
       ("MYPROG @TALYPACK.DAT " + longParms).substr(0, 126)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    Fresh();
    LayOutMyProg();
    std::string listAtChild;
    // The list exists only until the tool erases it after the child, so its bytes are copied while
    // the child runs.
    machine().SetChildResult(
        {0, dos::kOk, [&](SimulatedDos& m) { listAtChild = m.FileBytes("TALYPACK.DAT"); }});
    EXPECT_EQ(RunWith(c.params), 0);
    ASSERT_EQ(machine().ChildRuns().size(), 1u);
    const dos::sim::ChildRun& run = machine().ChildRuns()[0];
    EXPECT_EQ(run.program, "C:\\UTIL\\PKZIP.EXE");
    EXPECT_EQ(run.tail, c.tail);
    // The list must be closed before the child starts, or the child could find it incomplete.
    EXPECT_EQ(run.openFiles, 0);
    EXPECT_EQ(listAtChild, "C:\\SRC\\MYPROG.PAS\r\n");
    EXPECT_FALSE(machine().Exists("TALYPACK.DAT"));
    Lines ending = FromCallingPkzip();
    ASSERT_GE(ending.size(), 3u);
    EXPECT_EQ(ending[0], "Calling PKZIP");
    EXPECT_EQ(ending[1], "");
    EXPECT_EQ(ending[2], "If you have found this utility of benefit, please send $25 to:");
    EXPECT_EQ(ending.size(), 1u + 1u + 8u);
  }
}

TEST_F(Archiver, TheChildRunsWithTheOriginalHandlingAndNoListMemory) {
  LayOutMyProg();
  machine().AddFile("C:\\SRC\\MYPROG.PAS", "USES A, B, C;\r\n");
  for (const char* unit : {"A", "B", "C"}) {
    machine().AddFile(std::string("C:\\WORK\\") + unit + ".PAS", "{$I X.INC}\r\n");
  }
  EXPECT_EQ(RunWith({"C:\\SRC\\MYPROG"}), 0);
  ASSERT_EQ(machine().ChildRuns().size(), 1u);
  const dos::sim::ChildRun& run = machine().ChildRuns()[0];
  // Shows that list memory was in use at some point. Without this, the zero at the child's start
  // would prove nothing.
  EXPECT_GT(machine().PeakBlockBytes(), 0u);
  EXPECT_EQ(run.blockBytes, 0u);
  EXPECT_GE(run.trimHeapCalls, 1);
  EXPECT_FALSE(run.fOwnHandlers);
  // One call hands the original handlers back before the child and one restores the tool's own
  // after it, so the count must be even for the run to end with its own.
  EXPECT_EQ(machine().SwapHandlerCalls(), 2);
  EXPECT_TRUE(machine().HandlersAreOwn());
}

TEST_F(Archiver, AnArchiverThatFailsEndsTheRunWith8AfterTheNotice) {
  for (int status : {1, 3, 255, dos::kKilled}) {
    SCOPED_TRACE(status);
    Fresh();
    LayOutMyProg();
    // The first value is the child's exit status and the second the error of loading it. Here the
    // load succeeds, so the 8 comes from the status alone.
    machine().SetChildResult({status, dos::kOk, nullptr});
    EXPECT_EQ(RunWith({"C:\\SRC\\MYPROG"}), 8);
    EXPECT_FALSE(machine().Exists("TALYPACK.DAT"));
    Lines ending = FromCallingPkzip();
    ASSERT_EQ(ending.size(), 10u);
    EXPECT_EQ(ending[1], "");
    EXPECT_EQ(ending.back(), "code for inclusion in your own programs.");
  }
}

TEST_F(Archiver, NoUsableArchiverEndsWithError6AndKeepsTheList) {
  struct Case {
    const char* label;
    std::vector<std::pair<const char*, const char*>> files;
  };
  // The search takes the first PKZIP it meets, directory by directory, with .COM before .EXE
  // within one. When that is a .COM or .BAT, the run ends as if there were none, even though a
  // PKZIP.EXE lies further on.
  const Case cases[] = {
      {"no archiver anywhere", {}},
      {"PKZIP.COM in the current directory before PKZIP.EXE on PATH",
       {{"C:\\WORK\\PKZIP.COM", ""}, {"C:\\UTIL\\PKZIP.EXE", "MZ"}}},
      {"PKZIP.COM beside PKZIP.EXE", {{"C:\\UTIL\\PKZIP.COM", ""}, {"C:\\UTIL\\PKZIP.EXE", "MZ"}}},
      {"PKZIP.BAT in an earlier PATH directory",
       {{"C:\\BIN\\PKZIP.BAT", ""}, {"C:\\UTIL\\PKZIP.EXE", "MZ"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Fresh();
    machine().AddFile("C:\\SRC\\MYPROG.PAS", "");
    machine().SetCurrentDirectory('C', "WORK");
    machine().AddDirectory("C:\\UTIL");
    machine().AddDirectory("C:\\BIN");
    machine().SetEnvironment({"PATH=C:\\BIN;C:\\UTIL"});
    for (const auto& [name, bytes] : c.files) machine().AddFile(name, bytes);
    EXPECT_EQ(RunWith({"C:\\SRC\\MYPROG"}), 6);
    EXPECT_TRUE(machine().ChildRuns().empty());
    // The search fails before the handlers are swapped, so there is nothing to restore.
    EXPECT_EQ(machine().SwapHandlerCalls(), 0);
    EXPECT_EQ(machine().FileBytes("C:\\WORK\\TALYPACK.DAT"), "C:\\SRC\\MYPROG.PAS\r\n");
    Lines ending = FromCallingPkzip();
    // "Calling PKZIP", ten usage lines, the message and eight notice lines, with no empty line
    // after the first.
    ASSERT_EQ(ending.size(), 1u + 10u + 1u + 8u);
    EXPECT_EQ(ending[0], "Calling PKZIP");
    EXPECT_EQ(ending[1], "USAGE: TALYPACK sourcefilename [/T] [/H|/?] [/L] [\"zip parms\"]");
    EXPECT_EQ(ending[11], "TALYPACK: PKZIP.EXE not found in directory or path!");
  }
}

TEST_F(Archiver, AChildThatCannotBeLoadedEndsWithError5AndItsCode) {
  for (dos::Error code : {dos::kNotEnoughMemory, dos::kInvalidFormat, dos::kAccessDenied}) {
    SCOPED_TRACE(code);
    Fresh();
    LayOutMyProg();
    machine().SetChildResult({0, code, nullptr});
    EXPECT_EQ(RunWith({"C:\\SRC\\MYPROG"}), 5);
    EXPECT_EQ(FailMessage(), "TALYPACK: IOErr of " + std::to_string(code) + " encountered!");
    // The handlers are given back before the load is tried, so a failed load must restore them as
    // well.
    EXPECT_TRUE(machine().HandlersAreOwn());
    EXPECT_TRUE(machine().Exists("C:\\WORK\\TALYPACK.DAT"));
  }
}

TEST_F(Archiver, AListFileTheChildErasedEndsWithError5AndCode2) {
  LayOutMyProg();
  // The child succeeds, but the tool's own erase of the list then finds no file. That error 2 ends
  // the run with 5 despite the good status.
  machine().SetChildResult(
      {0, dos::kOk, [](SimulatedDos& m) { ASSERT_EQ(m.EraseFile("TALYPACK.DAT"), dos::kOk); }});
  EXPECT_EQ(RunWith({"C:\\SRC\\MYPROG"}), 5);
  EXPECT_EQ(FailMessage(), "TALYPACK: IOErr of 2 encountered!");
}

TEST_F(Archiver, UnderLogNothingOfTheArchiverStepRuns) {
  LayOutMyProg();
  EXPECT_EQ(RunWith({"C:\\SRC\\MYPROG", "/L"}), 0);
  EXPECT_TRUE(machine().ChildRuns().empty());
  EXPECT_EQ(machine().SwapHandlerCalls(), 0);
  EXPECT_EQ(machine().TrimHeapCalls(), 0);
  // With /L no list is left behind either, although the run ends with 0 and no child was there to
  // read one.
  EXPECT_FALSE(machine().Exists("TALYPACK.DAT"));
  Lines lines = machine().ConsoleLines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Calling PKZIP"), 0);
}

}  // namespace
}  // namespace talypack
