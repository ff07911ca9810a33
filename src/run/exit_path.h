// The one way out of a run: the installed exit steps run, then the process
// ends with the exit code.
#pragma once

#include <cstdint>

namespace talypack {

using ExitStep = void (*)();

// The exit step that runs first when the run ends. A step that installs
// itself saves the one before and puts it back when it runs, so the steps
// form a chain.
extern ExitStep ExitProc;

// Runs the chain of exit steps, then ends the process with the exit code.
[[noreturn]] void EndRun(std::uint8_t exitCode);

}  // namespace talypack
