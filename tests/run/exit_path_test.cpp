/*
 * Checks that EndRun works through the exit steps linked by ExitProc, and that a second EndRun,
 * called from a break handler meanwhile, does not replace the first exit code.
 */
#include "run/exit_path.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/dos.h"
#include "support/simulated_dos.h"

namespace talypack {
namespace {

std::vector<int> stepsRun;
ExitStep stepBefore = nullptr;

void FirstStep() { stepsRun.push_back(1); }
void SecondStep() {
  stepsRun.push_back(2);
  ExitProc = stepBefore;  // hands on to the step it replaced
}
void StepThatUsesTheMachine() { dos::System().CurrentDrive(); }
void EndWith255() { EndRun(255); }

TEST(EndRun, RunsTheChainOfExitStepsOnceThenEnds) {
  dos::sim::SimulatedDos machine;
  stepsRun.clear();
  int code = machine.RunToEnd([] {
    ExitProc = FirstStep;
    // Saved before ExitProc is overwritten, or FirstStep would be lost. SecondStep runs first and
    // puts it back, giving 2, 1.
    stepBefore = ExitProc;
    ExitProc = SecondStep;
    EndRun(6);
  });
  EXPECT_EQ(code, 6);
  EXPECT_EQ(stepsRun, (std::vector<int>{2, 1}));
  EXPECT_EQ(ExitProc, nullptr);
}

TEST(EndRun, ABreakWhileTheRunEndsKeepsItsExitCode) {
  dos::sim::SimulatedDos machine;
  int code = machine.RunToEnd([&] {
    dos::System().SetBreakHandler(EndWith255);
    ExitProc = StepThatUsesTheMachine;
    machine.BreakAtServiceCall(1);
    EndRun(3);
  });
  EXPECT_EQ(code, 3);
}

}  // namespace
}  // namespace talypack
