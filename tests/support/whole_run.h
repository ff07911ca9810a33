// One whole run of the tool on a simulated machine, as the tool's main makes
// one over the host, made both ways: plain, as on one core, and again on a
// twin of the machine whose workers scan ahead of the run. What the run
// tells and leaves must be the same both ways.
#pragma once

#include <memory>
#include <string>

#include "run/driver.h"
#include "support/simulated_dos.h"

namespace dos::sim {

// The workers of the twin run.
inline constexpr int kTwinWorkers = 3;

// The run on the machine, alone; the exit code it ended with.
inline int RunOnce(SimulatedDos& machine) {
  // On the heap: the run holds two large text buffers.
  auto run = std::make_unique<talypack::Run>(machine);
  return machine.RunToEnd([&] { talypack::RunTalypack(*run); });
}

// What the two runs told differently, or "" when nothing.
inline std::string DifferenceOfRuns(int code, const SimulatedDos& plain, int twinCode,
                                    const SimulatedDos& twin) {
  if (code != twinCode) {
    return "exit code " + std::to_string(code) + " against " + std::to_string(twinCode);
  }
  if (plain.ConsoleBytes() != twin.ConsoleBytes()) return "console bytes";
  if (plain.ErrorBytes() != twin.ErrorBytes()) return "standard error";
  if (plain.ChildRuns().size() != twin.ChildRuns().size()) return "the number of child runs";
  for (std::size_t i = 0; i < plain.ChildRuns().size(); ++i) {
    const ChildRun& one = plain.ChildRuns()[i];
    const ChildRun& other = twin.ChildRuns()[i];
    if (one.program != other.program || one.tail != other.tail) return "the archiver's argv";
    if (one.listFile != other.listFile) return "the list the archiver was given";
  }
  return "";
}

// The bytes of TALYPACK.DAT at the end of a run, "<none>" without one.
inline std::string ListLeftBehind(SimulatedDos& machine) {
  if (!machine.Exists("TALYPACK.DAT")) return "<none>";
  if ((machine.Attributes("TALYPACK.DAT") & kDirectory) != 0) return "<directory>";
  return machine.FileBytes("TALYPACK.DAT");
}

// Runs the whole tool on the machine, as laid out, and first on a twin of
// it with workers; a difference between the two is a defect of the machine.
// A run that a break cut short is not compared: a break comes at a service
// call, and the run that takes records makes fewer of them. Returns the
// exit code of the run on the machine.
inline int RunWholeTool(SimulatedDos& machine) {
  SimulatedDos twin;
  twin.LayOutLike(machine);
  twin.SetWorkers(kTwinWorkers);
  int twinCode = RunOnce(twin);
  int code = RunOnce(machine);
  for (std::string& defect : twin.TakeDefects()) machine.AddDefect("with workers: " + defect);
  if (machine.Break() != BreakOutcome::kNotRaised) return code;
  std::string difference = DifferenceOfRuns(code, machine, twinCode, twin);
  if (difference.empty() && ListLeftBehind(machine) != ListLeftBehind(twin)) {
    difference = "the list file left behind";
  }
  if (!difference.empty()) machine.AddDefect("a run with workers told another " + difference);
  return code;
}

}  // namespace dos::sim
