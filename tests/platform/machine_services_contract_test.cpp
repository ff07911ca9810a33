// What every dos::Machine does alike beyond its files: console writes and
// their failure, parameters and the environment, memory blocks, the break,
// the child run and the end of the run. One error number for each case.
#include <gmock/gmock.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/machine_contract.h"

namespace contract {
namespace {

using testing::ElementsAre;

// The value of the environment's PATH split at ";", or nothing without one.
std::vector<std::string> PathEntries(dos::Machine& machine) {
  for (const std::string& entry : machine.Environment()) {
    // Matching the "=" as well keeps out variables whose names merely begin with PATH.
    if (!entry.starts_with("PATH=")) continue;
    std::vector<std::string> directories;
    std::string rest = entry.substr(5);
    // Each round cuts one directory and its ";" off the front. "A;B" pushes A in the loop and
    // leaves B for the push after it.
    for (std::size_t end = rest.find(';'); end != std::string::npos; end = rest.find(';')) {
      directories.push_back(rest.substr(0, end));
      rest.erase(0, end + 1);
    }
    // The last directory has no ";" behind it. An empty PATH therefore gives one empty entry,
    // while a missing PATH gives none.
    directories.push_back(rest);
    return directories;
  }
  return {};
}

// The break handler of these tests. The pointer given to SetBreakHandler comes back as its
// argument, here the address of the test's own counter.
void CountBreak(void* breaks) { ++*static_cast<int*>(breaks); }

// --- The console --------------------------------------------------------------

TEST_P(MachineContract, ConsoleWritesArriveAsWrittenInOrder) {
  // Capture starts before the first write, since only bytes written from then on are kept.
  world().CaptureConsole();
  EXPECT_EQ(machine().WriteConsole("PROCESSING: MAIN.PAS"), dos::kOk);
  EXPECT_EQ(machine().WriteConsole(" not found.\r\n"), dos::kOk);
  // More than 65535 bytes in one call, so a length kept in 16 bits or a buffer of limited size
  // would show as lost text.
  EXPECT_EQ(machine().WriteConsole(std::string(70000, 'x')), dos::kOk);
  // A machine may still hold gathered bytes, so they are flushed before the world is asked for
  // them.
  EXPECT_EQ(machine().FlushConsole(), dos::kOk);
  EXPECT_EQ(world().TakeConsole(), "PROCESSING: MAIN.PAS not found.\r\n" + std::string(70000, 'x'));
}

// A machine that gathers console bytes tells a failed write late, but tells
// it: by the flush, and at the latest as the exit code of the run's end.
TEST_P(MachineContract, AConsoleThatTakesNoMoreFailsWith101) {
  world().FillConsole();
  dos::Error error = machine().WriteConsole("Calling PKZIP\r\n");
  if (error == dos::kOk) error = machine().FlushConsole();
  EXPECT_EQ(error, dos::kWriteIncomplete);
}

TEST_P(MachineContract, AConsoleFailureNotToldYetIsTheExitCode) {
  // The body ends the run with whatever the write returned. A machine that fails at once passes
  // that error on itself; one that gathers bytes passes 0, and the failure found at the end must
  // replace it.
  world().FillConsole();
  int code = world().RunToEnd([](dos::Machine& machine) {
    machine.Terminate(static_cast<std::uint8_t>(machine.WriteConsole("Calling PKZIP\r\n")));
  });
  EXPECT_EQ(code, dos::kWriteIncomplete);
}

// --- Parameters and the environment -------------------------------------------

TEST_P(MachineContract, ParametersAreCountedFromOne) {
  // The quotes round the third parameter belong to it and must come back unchanged.
  world().SetParameters({"MAIN", "/T", "\"-ex\""});
  EXPECT_TRUE(machine().ParamsCarried());
  EXPECT_EQ(machine().ParamCount(), 3);
  EXPECT_EQ(machine().ParamStr(1), "MAIN");
  EXPECT_EQ(machine().ParamStr(2), "/T");
  EXPECT_EQ(machine().ParamStr(3), "\"-ex\"");
  // An index past the last parameter or below one gives an empty string, not an error.
  EXPECT_EQ(machine().ParamStr(4), "");
  EXPECT_EQ(machine().ParamStr(-1), "");
  // New parameters do away with the machine made before, so each check asks machine() again and no
  // reference is kept across this call.
  world().SetParameters({});
  EXPECT_EQ(machine().ParamCount(), 0);
  EXPECT_EQ(machine().ParamStr(1), "");
}

// The whole entry is compared and counted, so a changed value, a changed name or a doubled
// variable fails.
TEST_P(MachineContract, TheEnvironmentHoldsEachVariableAsNameAndValue) {
  world().SetVariable("TALYTEST", "some-value");
  std::vector<std::string> environment = machine().Environment();
  EXPECT_EQ(std::count(environment.begin(), environment.end(), "TALYTEST=some-value"), 1);
}

TEST_P(MachineContract, PathLeadsToItsDirectoriesInDosForm) {
  world().MakeFile("Tools\\Pkzip.exe", "MZ");
  world().MakeDirectory("Empty");
  // The directory without the program comes first. The searches below then show both that the
  // order is kept and that each entry leads to its own directory.
  world().SetPath({"Empty", "Tools"});
  std::vector<std::string> directories = PathEntries(machine());
  // Fatal, because the two entries are indexed below.
  ASSERT_EQ(directories.size(), 2u);
  for (const std::string& directory : directories) {
    SCOPED_TRACE(directory);
    EXPECT_EQ(directory.find('/'), std::string::npos);
  }
  EXPECT_EQ(Find(machine(), directories[0] + "\\PKZIP.EXE"), "<error 18>");
  EXPECT_EQ(Find(machine(), directories[1] + "\\PKZIP.EXE"), "PKZIP.EXE");
}

// A program search holds at least the paths DOS holds.
TEST_P(MachineContract, PathCapacitiesHoldAtLeastDosPaths) {
  dos::PathCapacities capacities = machine().Capacities();
  EXPECT_GE(capacities.directory, dos::kDosCapacities.directory);
  EXPECT_GE(capacities.pathVariable, dos::kDosCapacities.pathVariable);
  EXPECT_GE(capacities.result, dos::kDosCapacities.result);
  EXPECT_GE(capacities.searchName, dos::kDosCapacities.searchName);
}

// --- Memory -------------------------------------------------------------------

TEST_P(MachineContract, BlocksAreWholeAndAligned) {
  constexpr std::size_t kLarge = 64 * 1024;
  void* large = machine().AllocateBlock(kLarge);
  void* small = machine().AllocateBlock(100);
  ASSERT_NE(large, nullptr);
  ASSERT_NE(small, nullptr);
  for (void* block : {large, small}) {
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignof(std::max_align_t), 0u);
  }
  std::memset(large, 0xAB, kLarge);
  std::memset(small, 0x01, 100);
  EXPECT_EQ(static_cast<unsigned char*>(large)[kLarge - 1], 0xAB);
  machine().FreeBlock(large, kLarge);
  machine().FreeBlock(small, 100);
  machine().TrimHeap();
  EXPECT_EQ(machine().AllocateBlock(0), nullptr);
}

// --- The break ----------------------------------------------------------------

TEST_P(MachineContract, ABreakReachesTheHandlerOnceAtTheNextServiceCall) {
  int breaks = 0;
  machine().SetBreakHandler(CountBreak, &breaks);
  world().RaiseBreak();
  EXPECT_EQ(breaks, 0) << "the handler runs inside a service call, not at once";
  // CurrentDrive stands here for any service call; its result does not matter.
  machine().CurrentDrive();
  EXPECT_EQ(breaks, 1);
  machine().CurrentDrive();
  // The first call used the break up, so a second call does not report it again.
  EXPECT_EQ(breaks, 1);
}

TEST_P(MachineContract, ABreakWaitsWhileNoHandlerIsSet) {
  int breaks = 0;
  world().RaiseBreak();
  // This call finds a break but no handler, and must leave the break pending instead of dropping
  // it.
  machine().CurrentDrive();
  machine().SetBreakHandler(CountBreak, &breaks);
  // Setting the handler does not deliver the waiting break; the next service call does.
  EXPECT_EQ(breaks, 0);
  machine().CurrentDrive();
  EXPECT_EQ(breaks, 1);
}

// A release is never cut short.
TEST_P(MachineContract, GivingMemoryBackIsNoPlaceForABreak) {
  int breaks = 0;
  machine().SetBreakHandler(CountBreak, &breaks);
  void* block = machine().AllocateBlock(100);
  // Raised between allocation and release, so the break is already pending when FreeBlock and
  // TrimHeap run. It must outlast both and arrive at the next ordinary call.
  world().RaiseBreak();
  machine().FreeBlock(block, 100);
  machine().TrimHeap();
  EXPECT_EQ(breaks, 0);
  machine().CurrentDrive();
  EXPECT_EQ(breaks, 1);
}

// While the child runs, a Ctrl-C is the child's: the tool lets it pass.
TEST_P(MachineContract, WhileTheHandlingBeforeTheToolIsInForceABreakPasses) {
  int breaks = 0;
  machine().SetBreakHandler(CountBreak, &breaks);
  // The first swap puts back the handling from before the tool, the second returns to the tool's
  // own. The calls must come in pairs.
  machine().SwapHandlers();
  world().RaiseBreak();
  machine().CurrentDrive();
  machine().SwapHandlers();
  // A break that was merely put off would reach the handler here. The count stays 0 because the
  // break was dropped.
  machine().CurrentDrive();
  EXPECT_EQ(breaks, 0);
}

// --- The child run ------------------------------------------------------------

TEST_P(MachineContract, AChildGetsTheTailAsItsParametersAndReportsItsStatus) {
  world().MakeProgram("Tools\\Pkzip.exe", 3);
  // A value no exit status can have, so a status that was never set is noticed.
  int status = -5;
  // Blanks and tabs separate parameters, and a run of them counts as one: the two blanks before
  // -ex make no empty parameter.
  ASSERT_EQ(machine().Execute("TOOLS\\PKZIP.EXE", "MAIN @TALYPACK.DAT  -ex\t-r", status), dos::kOk);
  EXPECT_EQ(status, 3);
  EXPECT_THAT(world().ChildParameters(), ElementsAre("MAIN", "@TALYPACK.DAT", "-ex", "-r"));
}

TEST_P(MachineContract, AKilledChildIsReportedAsKilled) {
  world().MakeProgram("pkzip.exe", dos::kKilled);
  int status = -5;
  // Execute succeeds because the child did start; that it was killed is told only by the status.
  ASSERT_EQ(machine().Execute("PKZIP.EXE", "MAIN", status), dos::kOk);
  EXPECT_EQ(status, dos::kKilled);
}

// Each reason for not starting has its own error number, and the caller's status variable must
// stay untouched in every case.
TEST_P(MachineContract, AChildThatCannotStartGivesTheReason) {
  world().MakeDirectory("Folder.exe");
  world().MakeUnloadableProgram("broken.exe");
  struct Case {
    const char* program;
    dos::Error error;
  } cases[] = {
      {"NONE.EXE", dos::kFileNotFound},
      {"NODIR\\PKZIP.EXE", dos::kPathNotFound},
      {"FOLDER.EXE", dos::kAccessDenied},
      {"BROKEN.EXE", dos::kInvalidFormat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    int status = -5;
    EXPECT_EQ(machine().Execute(c.program, "", status), c.error);
    EXPECT_EQ(status, -5) << "no status without a run";
  }
}

// --- The end of the run -------------------------------------------------------

TEST_P(MachineContract, TerminateEndsTheRunWithItsCodeAndNothingAfter) {
  // The text is not flushed by the body, so Terminate must send out what is still gathered. A code
  // of -1 would mean that Terminate returned to the body.
  world().CaptureConsole();
  int code = world().RunToEnd([](dos::Machine& machine) {
    machine.WriteConsole("last words");
    machine.Terminate(42);
  });
  EXPECT_EQ(code, 42);
  EXPECT_EQ(world().TakeConsole(), "last words");
}

}  // namespace
}  // namespace contract
