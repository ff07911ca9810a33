/*
 * These tests check when console text reaches the machine: text is held until its line ends, then
 * written whole. Each test runs its body in RunToEnd on a simulated machine, whose record of
 * writes and exit code are compared afterwards. What is still held when the run ends must come out
 * then, and a failure of that write shows in the exit code.
 */
#include "base/console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/exit_path.h"
#include "support/simulated_dos.h"

namespace talypack {
namespace {

using Writes = std::vector<std::string>;

void WriteProgressLine(Context& context, std::string_view name, dos::Error error) {
  WriteText(context, "PROCESSING: ");
  WriteText(context, name);
  if (error != dos::kOk) {
    WriteText(context, " IOErr=");
    WriteNumber(context, error);
  }
  EndLine(context);
}

TEST(Console, EachLineIsWrittenWholeInOneWrite) {
  dos::sim::SimulatedDos machine;
  Context context(machine);
  // The writes are compared one by one, so a line sent in two pieces would fail although its bytes
  // were right.
  machine.RunToEnd([&] {
    WriteProgressLine(context, "MAIN.PAS", dos::kOk);
    WriteProgressLine(context, "UTIL.PAS", dos::kAccessDenied);
    WriteLine(context, "Total Lines read=2");
    WriteText(context, "fLog      : ");
    WriteFlag(context, true);
    EndLine(context);
    EndRun(context, 0);
  });
  EXPECT_EQ(machine.ConsoleWrites(),
            (Writes{"PROCESSING: MAIN.PAS\r\n", "PROCESSING: UTIL.PAS IOErr=5\r\n",
                    "Total Lines read=2\r\n", "fLog      : TRUE\r\n"}));
}

void EndWith255(void* context) { EndRun(*static_cast<Context*>(context), 255); }

TEST(Console, ALineNotEndedIsWrittenWhenTheRunEnds) {
  struct Case {
    const char* label;
    bool fBreak;  // a break ends the run at the next service call, else EndRun does
  };
  for (Case c : {Case{"ended by the run", false}, Case{"ended by a break", true}}) {
    SCOPED_TRACE(c.label);
    dos::sim::SimulatedDos machine;
    Context context(machine);
    int code = machine.RunToEnd([&] {
      WriteLine(context, "SOURCE    : MAIN.PAS<<<");
      WriteText(context, "PROCESSING: ");
      WriteText(context, "MAIN.PAS");
      machine.SetBreakHandler(EndWith255, &context);
      if (c.fBreak) {
        machine.BreakAtServiceCall(1);
        // The break comes at the next service call, so CurrentDrive is called just to set it off;
        // EndWith255 then ends the run from inside the handler.
        machine.CurrentDrive();
      }
      EndRun(context, 255);
    });
    EXPECT_EQ(code, 255);
    // The held text comes out without a line end of its own.
    EXPECT_EQ(machine.ConsoleWrites(),
              (Writes{"SOURCE    : MAIN.PAS<<<\r\n", "PROCESSING: MAIN.PAS"}));
  }
}

TEST(Console, AHeldTextTheConsoleCannotTakeEndsTheRunWithTheWriteError) {
  dos::sim::SimulatedDos machine;
  Context context(machine);
  int code = machine.RunToEnd([&] {
    // The console takes four bytes, "PROC", and the write error replaces the 255 given to EndRun.
    machine.FailConsoleAfter(4);
    WriteText(context, "PROCESSING: MAIN.PAS");
    EndRun(context, 255);
  });
  EXPECT_EQ(code, dos::kWriteIncomplete);
  EXPECT_EQ(machine.ConsoleBytes(), "PROC");
}

TEST(Console, TextLongerThanALineIsWrittenInOrder) {
  dos::sim::SimulatedDos machine;
  Context context(machine);
  // With the "A" before it this text can't fit one line buffer, so the bytes are compared and not
  // how they are split into writes.
  const std::string longText(2 * ConsoleLine::kCapacity, 'x');
  machine.RunToEnd([&] {
    WriteText(context, "A");
    WriteLine(context, longText);
    WriteLine(context, "B");
    EndRun(context, 0);
  });
  EXPECT_EQ(machine.ConsoleBytes(), "A" + longText + "\r\nB\r\n");
}

}  // namespace
}  // namespace talypack
