/*
 * Runs the whole tool on a simulated DOS machine and checks what a user would meet: console lines,
 * error lines, exit status, child runs and files left behind. Each test lays out files, drives and
 * parameters first, then calls RunWholeTool, and only then reads the machine's records. Where the
 * lines come from AfterBanner, index 0 is the first echo line; where they come from ConsoleLines,
 * the four banner lines count too.
 */
#include "run/driver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/exit_codes.h"
#include "support/simulated_dos.h"
#include "support/whole_run.h"

namespace talypack {
namespace {

using Lines = std::vector<std::string>;

// The console lines from the first echo line on.
Lines AfterBanner(const dos::sim::SimulatedDos& machine) {
  Lines lines = machine.ConsoleLines();
  // The minimum keeps the start within the lines when a run ends early: with 2 lines the start is
  // the end, and the result is empty.
  return Lines(lines.begin() + std::min<std::size_t>(4, lines.size()), lines.end());
}

TEST(RunTalypack, SourceNameAndZipNameFromTheParameter) {
  struct Case {
    const char* param;
    const char* sourceName;
    const char* zipName;
  };
  // A name without a dot gets .PAS, while "foo." keeps its bare dot. A name part is cut to eight
  // characters, so "verylongname" becomes VERYLONG. The zip name drops drive, directory and
  // extension, which leaves nothing of "C:".
  const Case cases[] = {
      {"main", "MAIN.PAS", "MAIN"},
      {"src\\main.inc", "SRC\\MAIN.INC", "MAIN"},
      {"verylongname", "VERYLONG.PAS", "VERYLONG"},
      {"foo.", "FOO.", "FOO"},
      {"C:", "C:.PAS", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.param);
    dos::sim::SimulatedDos machine;
    // With the directory there, the second case lacks only its file.
    machine.AddDirectory("C:\\SRC");
    machine.SetParameters({c.param});
    EXPECT_EQ(dos::sim::RunWholeTool(machine), kExitSourceNotOpened);
    Lines lines = AfterBanner(machine);
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[0], std::string("SOURCE    : ") + c.sourceName + "<<<");
    EXPECT_EQ(lines[1], "ZIP parms : <<<");
    EXPECT_EQ(lines[2], "fLog      : FALSE");
    EXPECT_EQ(lines[3], "fTPU      : FALSE");
    EXPECT_EQ(lines[4], std::string("ZipName   : ") + c.zipName + "<<<");
    EXPECT_EQ(lines[5], std::string("PROCESSING: ") + c.sourceName + "Source file not found.");
    // The error text ends the PROCESSING line itself, and nothing may follow it, not even the
    // closing notice.
    EXPECT_EQ(lines.size(), 6u);
  }
}

TEST(RunTalypack, EmptyMainSourceEndsNormally) {
  dos::sim::SimulatedDos machine;
  machine.AddFile("C:\\MAIN.PAS", "");
  machine.SetParameters({"MAIN", "/L"});
  EXPECT_EQ(dos::sim::RunWholeTool(machine), 0);
  Lines lines = AfterBanner(machine);
  ASSERT_GE(lines.size(), 7u);
  EXPECT_EQ(lines[5], "PROCESSING: MAIN.PAS");
  EXPECT_EQ(lines[6], "Total Lines read=0");
  EXPECT_EQ(lines.back(), "code for inclusion in your own programs.");
}

TEST(RunTalypack, OpenErrorOtherThanMissingShowsItsNumber) {
  dos::sim::SimulatedDos machine;
  machine.AddDrive('D');
  // The drive exists but cannot be read, so the open fails with 152 and not as a missing file; the
  // exit status is the same for both.
  machine.SetDriveNotReady('D');
  machine.SetParameters({"D:MAIN"});
  EXPECT_EQ(dos::sim::RunWholeTool(machine), kExitSourceNotOpened);
  EXPECT_EQ(AfterBanner(machine).back(),
            "PROCESSING: D:MAIN.PASIOErr of 152 while opening source.");
}

TEST(RunTalypack, ConsoleFailureEndsWithTheWritesErrorNumber) {
  for (std::size_t room : {0u, 10u, 200u}) {
    SCOPED_TRACE(room);
    dos::sim::SimulatedDos machine;
    machine.FailConsoleAfter(room);
    EXPECT_EQ(dos::sim::RunWholeTool(machine), dos::kWriteIncomplete);
    // Exactly the bytes that fitted were written, so each of the three runs had more to print than
    // its room.
    EXPECT_EQ(machine.ConsoleBytes().size(), room);
  }
}

TEST(RunTalypack, FailMessageFollowsTheUsageTextAndPrecedesTheNotice) {
  dos::sim::SimulatedDos machine;
  machine.SetParameters({"MAIN", "/x"});
  EXPECT_EQ(dos::sim::RunWholeTool(machine), 3);
  Lines lines = machine.ConsoleLines();
  // Banner, usage text, message and notice: the usage text takes indexes 4 to 13, its last line
  // blank, the message 14, and the notice 15 to 22.
  ASSERT_EQ(lines.size(), 4u + 10u + 1u + 8u);
  EXPECT_EQ(lines[4], "USAGE: TALYPACK sourcefilename [/T] [/H|/?] [/L] [\"zip parms\"]");
  EXPECT_EQ(lines[13], "");
  EXPECT_EQ(lines[14], "TALYPACK: Too many parameters, s=MAIN/X!");
  EXPECT_EQ(lines[15], "If you have found this utility of benefit, please send $25 to:");
}

TEST(RunTalypack, BreakEndsTheRunWith255) {
  dos::sim::SimulatedDos machine;
  machine.AddFile("C:\\MAIN.PAS", "X\r\n");
  machine.SetParameters({"MAIN", "/L"});
  machine.BreakAtServiceCall(12);
  EXPECT_EQ(dos::sim::RunWholeTool(machine), 255);
}

// Memory that runs out in a name lookup: in the hints' search the hints are
// left out with one line and the run is the one with room to spare; while
// the list is written the run ends with 203 and its message, the list erased.
TEST(RunTalypack, MemoryThatRunsOutLeavesTheHintsOutOrEndsWith203) {
  // One layout for all three machines, so that they differ only in where memory runs out. GONE.PAS
  // is used but never made.
  auto layOut = [](dos::sim::SimulatedDos& machine) {
    machine.AddFile("C:\\MAIN.PAS", "USES UTIL, GONE;\r\n");
    machine.AddFile("C:\\UTIL.PAS", "{ util }\r\n");
    machine.AddFile("C:\\UTIL\\PKZIP.EXE", "MZ");
    machine.SetEnvironment({"PATH=C:\\UTIL"});
    machine.SetParameters({"MAIN"});
  };
  dos::sim::SimulatedDos roomy;
  layOut(roomy);
  ASSERT_EQ(dos::sim::RunWholeTool(roomy), 0);
  ASSERT_EQ(roomy.ErrorLines().size(), 2u);

  dos::sim::SimulatedDos inHints;
  layOut(inHints);
  inHints.RunOutOfMemoryAt("");  // the tree search's first listing
  EXPECT_EQ(dos::sim::RunWholeTool(inHints), 0);
  EXPECT_EQ(inHints.ConsoleBytes(), roomy.ConsoleBytes());
  // Two equal lines, as many as the roomy run wrote to the error output; the console output stays
  // the same byte for byte.
  EXPECT_EQ(inHints.ErrorLines(),
            Lines(2, "talypack: not enough memory for the hints: they are left out"));
  EXPECT_EQ(inHints.ChildRuns().size(), 1u);
  EXPECT_FALSE(inHints.Exists("C:\\TALYPACK.DAT"));

  dos::sim::SimulatedDos inList;
  layOut(inList);
  inList.RunOutOfMemoryAt("GONE.PAS");  // its test on disk, once the list exists
  EXPECT_EQ(dos::sim::RunWholeTool(inList), kExitOutOfMemory);
  Lines lines = inList.ConsoleLines();
  ASSERT_GE(lines.size(), 2u);
  // UTIL.PAS comes first in the uses clause, so it is already added when the lookup of GONE.PAS
  // fails.
  EXPECT_EQ(lines[lines.size() - 2], "ADDING: UTIL.PAS");
  EXPECT_EQ(lines.back(), "TALYPACK: Not enough memory!");
  EXPECT_TRUE(inList.ErrorLines().empty());
  EXPECT_TRUE(inList.ChildRuns().empty());
  EXPECT_FALSE(inList.Exists("C:\\TALYPACK.DAT"));
  // The streamed text is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(inList.Defects().empty()) << inList.Defects().front();
}

}  // namespace
}  // namespace talypack
