// What every fuzz target shares: a broken invariant aborts at once with a
// one-line reason, so libFuzzer keeps the input that broke it; and a defect
// the simulated machine reports counts as a broken invariant too.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/simulated_dos.h"

namespace fuzz {

// What a target knows of the run so far, printed with a broken invariant.
inline std::string& Context() {
  static std::string context;
  return context;
}

[[noreturn]] inline void Broken(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n%s\n", what, Context().c_str());
  std::abort();
}

inline void Check(bool holds, const char* what) {
  if (!holds) Broken(what);
}

inline void CheckNoDefects(dos::sim::SimulatedDos& machine) {
  std::vector<std::string> defects = machine.TakeDefects();
  if (defects.empty()) return;
  for (const std::string& defect : defects) Context() += "simulated machine: " + defect + "\n";
  Broken("the simulated machine reported a defect");
}

}  // namespace fuzz
