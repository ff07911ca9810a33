// What every fuzz target shares: a broken invariant aborts at once with a
// one-line reason, so libFuzzer keeps the input that broke it; and a test
// failure the simulated machine reports (it reports through GoogleTest)
// counts as a broken invariant too.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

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

// The simulated machine calls ADD_FAILURE on misuse; outside a test those
// land in the ad hoc result.
inline void CheckNoMachineFailure() {
  if (::testing::UnitTest::GetInstance()->ad_hoc_test_result().Failed()) {
    Broken("the simulated machine reported a failure");
  }
}

}  // namespace fuzz
