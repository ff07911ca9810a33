#include "run/exit_path.h"

#include <cstdlib>

#include "platform/dos.h"

namespace talypack {

ExitStep ExitProc = nullptr;

void EndRun(std::uint8_t exitCode) {
  // The run is ending already: a Ctrl-C now must not change how it ends.
  dos::System().SetBreakHandler(nullptr);
  while (ExitProc != nullptr) {
    ExitStep step = ExitProc;
    ExitProc = nullptr;  // a step that fails must not run twice
    step();
  }
  dos::System().Terminate(exitCode);
  std::abort();  // a virtual call's noreturn is not trusted by the compiler
}

}  // namespace talypack
