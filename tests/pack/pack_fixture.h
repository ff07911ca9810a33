// A fresh run per test (and per row of a table) on a new simulated machine,
// with the settings a command line "MAIN" gives. The list's memory goes back
// to the machine at the end of each test, while the machine still lives.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/console_texts.h"
#include "base/exit_path.h"
#include "base/text_file.h"
#include "pack/memory.h"
#include "run/driver.h"
#include "scan/file_list.h"
#include "support/simulated_dos.h"
#include "support/whole_run.h"

namespace talypack {

class PackFixture : public testing::Test {
 protected:
  using Lines = std::vector<std::string>;

  void SetUp() override { Fresh(); }
  void TearDown() override { run_->FileList.Release(); }

  // A new machine and a new run over it, for each row of a table.
  void Fresh() {
    if (run_) run_->FileList.Release();
    run_.reset();
    sim_.emplace();
    run_ = std::make_unique<talypack::Run>(*sim_);
    settings().SourceName = "MAIN.PAS";
    settings().ZipName = "MAIN";
  }

  dos::sim::SimulatedDos& machine() { return *sim_; }
  talypack::Run& run() { return *run_; }
  Context& context() { return run_->context; }
  Settings& settings() { return run_->context.settings; }
  FileList& list() { return run_->FileList; }

  // Runs a piece of the run to its end: the body's own ending, or the exit
  // code 0 when it returns. The settings made before stay as they are.
  int RunPiece(const std::function<void()>& body) {
    return machine().RunToEnd([&] {
      body();
      EndRun(context(), 0);
    });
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
  void List(std::initializer_list<std::pair<const char*, bool>> names) {
    for (const auto& [name, fExplicit] : names) list().AddFile(name, fExplicit);
  }

  // The console lines after the banner (4 lines) and the settings echo (5),
  // for whole runs.
  Lines AfterEcho() {
    Lines lines = machine().ConsoleLines();
    return Lines(lines.begin() + std::min<std::size_t>(9, lines.size()), lines.end());
  }

 private:
  std::optional<dos::sim::SimulatedDos> sim_;
  std::unique_ptr<talypack::Run> run_;
};

}  // namespace talypack
