// The one way out of a run: the installed exit steps run, then the process
// ends with the exit code.
#pragma once

#include <cstdint>

#include "base/context.h"

namespace talypack {

// Runs the chain of exit steps from context.ExitProc, then ends the process
// with the exit code. A console that fails on the way cuts the run short,
// with the write's error number as the exit code.
[[noreturn]] void EndRun(Context& context, std::uint8_t exitCode);

// Ends a run that has nothing more of its own to say: a console that cannot
// be written, a break, memory that ran out. The exit steps see
// context.fCutShort, so that nothing half done is left behind.
[[noreturn]] void CutRunShort(Context& context, std::uint8_t exitCode);

}  // namespace talypack
