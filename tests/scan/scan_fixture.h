// A fresh run's scanning side per test: a simulated machine, a context, an
// empty list and cleared scanner state. The list's memory goes back to the
// machine at the end of each test, while the machine still lives.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/context.h"
#include "scan/file_list.h"
#include "scan/line_scanner.h"
#include "support/simulated_dos.h"

namespace talypack {

class ScanFixture : public testing::Test {
 protected:
  void TearDown() override { list_.Release(); }

  // The names in the list, from Head, in order.
  std::vector<std::string> ListedNames() const {
    std::vector<std::string> names;
    for (const FileNode* node = list_.Head; node != nullptr; node = node->Next) {
      names.push_back(node->Name.Str());
    }
    return names;
  }

  dos::sim::SimulatedDos machine_;
  Context context_{machine_};
  FileList list_{context_};
  ScanState scan_;
};

}  // namespace talypack
