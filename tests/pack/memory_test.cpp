/*
 * Checks that the list's memory goes back to the machine before a child program starts and at the
 * endings tried here. One test claims memory, grows the list and releases it by hand; the others
 * run the tool to its end and then read the machine's counts of block bytes and heap trims. The
 * list must be empty afterwards, since its entries lie in the blocks given back.
 */
#include "pack/memory.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pack_fixture.h"

namespace talypack {
namespace {

using dos::sim::SimulatedDos;

class MemoryHandOver : public PackFixture {};

// Plays an exit step installed before the run; the pointer leads to the caller's counter, which
// must outlive the run.
void EarlierStep(Context&, void* runs) { ++*static_cast<int*>(runs); }

TEST_F(MemoryHandOver, ReleaseForChildGivesTheBlocksBackToTheFixedPart) {
  // Whatever the machine held before the run is its fixed part.
  void* fixedPart = machine().AllocateBlock(1000);
  MemoryState& memory = run().memory;
  ClaimMemory(context(), memory, list());
  for (int i = 0; i < 20000; ++i) list().AddFile(ShortText("UNIT" + std::to_string(i)), false);
  // Proves that there is something to release; otherwise the return to 1000 bytes below would say
  // little.
  EXPECT_GT(machine().BlockBytes(), 1000u + 1000000u);  // the list grew far past it
  ReleaseForChild(context(), list());
  EXPECT_EQ(machine().BlockBytes(), 1000u);
  EXPECT_EQ(machine().TrimHeapCalls(), 1);
  EXPECT_EQ(list().Head, nullptr);
  machine().FreeBlock(fixedPart, 1000);
}

TEST_F(MemoryHandOver, RestoreHeapRunsAtEveryEndingAndKeepsTheChain) {
  struct Case {
    const char* label;
    std::vector<std::string> params;
    std::function<void(SimulatedDos&)> setUp;
    int exitCode;
  };
  auto withSources = [](SimulatedDos& m) {
    m.AddFiles({{"MAIN.PAS", "USES A, B;\r\n"}, {"A.PAS", "USES C;\r\n"}, {"B.PAS", ""}});
  };
  auto withArchiver = [&](SimulatedDos& m) {
    withSources(m);
    m.AddFile("PKZIP.EXE", "MZ");
  };
  const Case cases[] = {
      {"normal end", {"MAIN"}, withArchiver, 0},
      {"normal end under /L", {"MAIN", "/L"}, withSources, 0},
      {"a fault of the command line", {"MAIN", "/X"}, withSources, 3},
      {"the main source missing", {"NONE"}, withSources, kExitSourceNotOpened},
      {"no archiver", {"MAIN"}, withSources, 6},
      {"the archiver fails",
       {"MAIN"},
       [&](SimulatedDos& m) {
         withArchiver(m);
         m.SetChildResult({2, dos::kOk, nullptr});
       },
       kExitArchiverFailed},
      {"the list outgrows memory",
       {"MAIN"},
       [&](SimulatedDos& m) {
         withSources(m);
         m.SetMemoryBudget(0);
       },
       kExitOutOfMemory},
      {"Ctrl-C during the scan",
       {"MAIN"},
       [&](SimulatedDos& m) {
         withSources(m);
         // The call number has to fall within the scan, so a change in the service calls made
         // before it can move the break elsewhere.
         m.BreakAtServiceCall(40);
       },
       kExitBreak},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Fresh();
    c.setUp(machine());
    machine().SetParameters(c.params);
    int earlierStepRuns = 0;
    int code = machine().RunToEnd([&] {
      // Set before the tool starts, so the tool's own exit step must keep this one and pass
      // control on to it exactly once, whichever way the run ends.
      context().ExitProc = ExitStep{EarlierStep, &earlierStepRuns};
      RunTalypack(run());
    });
    EXPECT_EQ(code, c.exitCode);
    EXPECT_EQ(earlierStepRuns, 1);
    EXPECT_FALSE(context().ExitProc);
    EXPECT_EQ(machine().BlockBytes(), 0u);
    EXPECT_EQ(list().Head, nullptr);
  }
}

TEST_F(MemoryHandOver, LogRunNeverReleasesForAChild) {
  machine().AddFiles({{"MAIN.PAS", "USES A;\r\n"}, {"A.PAS", ""}});
  machine().SetParameters({"MAIN", "/L"});
  EXPECT_EQ(dos::sim::RunWholeTool(machine()), 0);
  // A peak above zero shows that the run did claim blocks, which gives the two zeros below their
  // meaning.
  EXPECT_GT(machine().PeakBlockBytes(), 0u);
  // Only the hand-over to a child trims the heap.
  EXPECT_EQ(machine().TrimHeapCalls(), 0);
  EXPECT_EQ(machine().BlockBytes(), 0u);
}

}  // namespace
}  // namespace talypack
