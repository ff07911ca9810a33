// The one way out of a run: the installed exit steps run, then the process
// ends with the exit code.
#pragma once

#include <cstdint>

#include "base/context.h"

namespace talypack {

// Runs the chain of exit steps from context.ExitProc, then ends the process
// with the exit code.
[[noreturn]] void EndRun(Context& context, std::uint8_t exitCode);

}  // namespace talypack
