// A fresh simulated machine per test with the run's settings at their start
// values and an empty list. The list's memory goes back to the machine at
// the end of each test, while the machine still lives.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pack/memory.h"
#include "run/command_line.h"
#include "run/console_texts.h"
#include "run/driver.h"
#include "run/exit_path.h"
#include "run/text_file.h"
#include "scan/file_list.h"
#include "support/simulated_dos.h"

namespace talypack {

inline void ResetPackState() {
  ReleaseFileList();
  ExitProc = nullptr;
  SavedExitStep = nullptr;
  SavedBlockSize = 0;
  fLog = false;
  fTPU = false;
  SourceName = "MAIN.PAS";
  ZipName = "MAIN";
  ZipParms = "";
  IOErr = 0;
}

inline dos::sim::ResetHook resetPackState{ResetPackState};

class PackFixture : public testing::Test {
 protected:
  using Lines = std::vector<std::string>;

  void SetUp() override { Fresh(); }
  void TearDown() override { ReleaseFileList(); }

  // A new machine and start values, for each row of a table.
  void Fresh() {
    ReleaseFileList();
    sim_.emplace();
    machine().Install();
    ResetPackState();
  }

  dos::sim::SimulatedDos& machine() { return *sim_; }

  // Runs a piece of the run to its end: the body's own ending, or the exit
  // code 0 when it returns. The settings made before stay as they are.
  int RunPiece(const std::function<void()>& body) {
    machine().Install();
    try {
      body();
      EndRun(0);
    } catch (const dos::sim::RunEnded& ended) {
      return ended.code;
    }
  }

  // The program of the worked example: MAIN.PAS, UTIL.PAS with UTIL.TPU,
  // DEFS.INC, TOOLS.PAS and TOOLS.INC, in the current directory.
  void LayOutWorkedExample() {
    machine().AddFiles({{"MAIN.PAS", "USES CRT, UTIL;\r\n{$I DEFS.INC}\r\n"},
                        {"UTIL.PAS", "USES DOS, TOOLS;\r\n"},
                        {"UTIL.TPU", "compiled"},
                        {"DEFS.INC", ""},
                        {"TOOLS.PAS", "{$I TOOLS.INC}\r\n"},
                        {"TOOLS.INC", ""}});
  }

  // Lists the names as the scan would have found them.
  static void List(std::initializer_list<std::pair<const char*, bool>> names) {
    for (const auto& [name, fExplicit] : names) AddFile(name, fExplicit);
  }

  // The console lines after the banner (4 lines) and the settings echo (5),
  // for whole runs.
  Lines AfterEcho() {
    Lines lines = machine().ConsoleLines();
    return Lines(lines.begin() + std::min<std::size_t>(9, lines.size()), lines.end());
  }

  std::optional<dos::sim::SimulatedDos> sim_;
};

}  // namespace talypack
