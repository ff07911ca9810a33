/*
 * These tests check how EndRun ends a run: it calls the step in context.ExitProc, and a step that
 * puts its predecessor back there has that one called next. The exit code given to EndRun must
 * survive both the steps and a break that arrives while they run.
 */
#include "base/exit_path.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/dos.h"
#include "support/simulated_dos.h"

namespace talypack {
namespace {

// What the steps of a chain record, and the step the second one replaced.
struct Chain {
  std::vector<int> stepsRun;
  ExitStep stepBefore;
};

void FirstStep(Context&, void* data) { static_cast<Chain*>(data)->stepsRun.push_back(1); }
void SecondStep(Context& context, void* data) {
  Chain& chain = *static_cast<Chain*>(data);
  chain.stepsRun.push_back(2);
  context.ExitProc = chain.stepBefore;  // hands on to the step it replaced
}
void StepThatUsesTheMachine(Context& context, void*) { context.machine.CurrentDrive(); }
void EndWith255(void* context) { EndRun(*static_cast<Context*>(context), 255); }

TEST(EndRun, RunsTheChainOfExitStepsOnceThenEnds) {
  dos::sim::SimulatedDos machine;
  Context context(machine);
  Chain chain;
  int code = machine.RunToEnd([&] {
    context.ExitProc = ExitStep{FirstStep, &chain};
    // The old step must be saved before it is replaced, or SecondStep would have nothing to hand
    // on to.
    chain.stepBefore = context.ExitProc;
    context.ExitProc = ExitStep{SecondStep, &chain};
    EndRun(context, 6);
  });
  EXPECT_EQ(code, 6);
  EXPECT_EQ(chain.stepsRun, (std::vector<int>{2, 1}));
  // Each step is taken out before it runs, so the chain ends empty.
  EXPECT_FALSE(context.ExitProc);
}

TEST(EndRun, ABreakWhileTheRunEndsKeepsItsExitCode) {
  dos::sim::SimulatedDos machine;
  Context context(machine);
  int code = machine.RunToEnd([&] {
    machine.SetBreakHandler(EndWith255, &context);
    context.ExitProc = ExitStep{StepThatUsesTheMachine, nullptr};
    // The break strikes inside the exit step, where EndWith255 calls EndRun a second time; the
    // first code, 3, has to win over 255.
    machine.BreakAtServiceCall(1);
    EndRun(context, 3);
  });
  EXPECT_EQ(code, 3);
}

}  // namespace
}  // namespace talypack
