// One whole run of the tool on a simulated machine, as the tool's main makes
// one over the host.
#pragma once

#include <memory>

#include "run/driver.h"
#include "support/simulated_dos.h"

namespace dos::sim {

// The exit code the run ended with.
inline int RunWholeTool(SimulatedDos& machine) {
  // On the heap: the run holds two large text buffers.
  auto run = std::make_unique<talypack::Run>(machine);
  return machine.RunToEnd([&] { talypack::RunTalypack(*run); });
}

}  // namespace dos::sim
