#include "support/simulated_dos.h"

namespace dos::sim {

std::vector<std::function<void()>>& ResetHooks() {
  // Built on first use, so hooks registered from other files' static
  // initialisers find it ready.
  static std::vector<std::function<void()>> hooks;
  return hooks;
}

void ResetCoreState() {
  for (const std::function<void()>& step : ResetHooks()) step();
}

}  // namespace dos::sim
