#include "base/exit_path.h"

#include <cstdlib>

namespace talypack {

void EndRun(Context& context, std::uint8_t exitCode) {
  // The run is ending already: a Ctrl-C now must not change how it ends.
  context.machine.SetBreakHandler(nullptr, nullptr);
  while (context.ExitProc) {
    ExitStep step = context.ExitProc;
    context.ExitProc = ExitStep();  // a step that fails must not run twice
    step.proc(context, step.data);
  }
  context.machine.Terminate(exitCode);
  std::abort();  // a virtual call's noreturn is not trusted by the compiler
}

}  // namespace talypack
