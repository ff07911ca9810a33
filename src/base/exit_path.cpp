#include "base/exit_path.h"

#include <cstdlib>

#include "base/console.h"

namespace talypack {

namespace {

// Text of a line that was not ended is written before the run ends, and
// what the machine gathered of the console reaches it. Had the text been
// written as it came, its failure would have cut the run short, with the
// error as the exit code: so it does here.
std::uint8_t AfterHeldText(Context& context, std::uint8_t exitCode) {
  dos::Error error = WriteHeldText(context);
  if (error == dos::kOk) error = context.machine.FlushConsole();
  if (error == dos::kOk) return exitCode;
  context.fCutShort = true;
  return static_cast<std::uint8_t>(error);
}

}  // namespace

void CutRunShort(Context& context, std::uint8_t exitCode) {
  context.fCutShort = true;
  EndRun(context, exitCode);
}

void EndRun(Context& context, std::uint8_t exitCode) {
  // The run is ending already: a Ctrl-C now must not change how it ends.
  context.machine.SetBreakHandler(nullptr, nullptr);
  // Before the exit steps, so that they know whether the console failed.
  exitCode = AfterHeldText(context, exitCode);
  while (context.ExitProc) {
    ExitStep step = context.ExitProc;
    context.ExitProc = ExitStep();  // a step that fails must not run twice
    step.proc(context, step.data);
  }
  context.machine.Terminate(AfterHeldText(context, exitCode));
  std::abort();  // a virtual call's noreturn is not trusted by the compiler
}

}  // namespace talypack
