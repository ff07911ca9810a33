// A fresh simulated machine per test, with the scanner's flags clear, the
// line total at 0 and an empty list; the list's memory goes back to the
// machine at the end of each test, while the machine still lives.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scan/file_list.h"
#include "scan/line_scanner.h"
#include "support/simulated_dos.h"

namespace talypack {

inline void ResetScanState() {
  ReleaseFileList();
  ClearScanFlags();
  TotalLines = 0;
  AddFileHook = AddFile;
}

inline dos::sim::ResetHook resetScanState{ResetScanState};

class ScanFixture : public testing::Test {
 protected:
  void SetUp() override {
    machine_.Install();
    ResetScanState();
  }
  void TearDown() override { ReleaseFileList(); }

  // The names in the list, from Head, in order.
  static std::vector<std::string> ListedNames() {
    std::vector<std::string> names;
    for (const FileNode* node = FileList.Head; node != nullptr; node = node->Next) {
      names.push_back(node->Name.Str());
    }
    return names;
  }

  dos::sim::SimulatedDos machine_;
};

}  // namespace talypack
