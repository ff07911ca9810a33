// Runs the Windows build's programs under wine from Linux: talypack.exe in
// the Windows build named by TALYPACK_WINDOWS_BUILD, in that build's wine
// prefix, with wine's own diagnostics off; and the Windows archiver
// stand-in, installed as PKZIP.EXE where a test wants it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace wine {

// The Windows build directory (TALYPACK_WINDOWS_BUILD); a test fails when
// it is not set.
std::string WindowsBuild();
// The prefix's drive C:, as a Linux directory.
std::string DriveC();

// The Windows name of a Linux path, as wine's drive Z: shows it.
std::string ZPath(const std::string& path);

// Options that run a Windows program under wine with the arguments, in the
// directory.
e2e::RunOptions WineOptions(const std::string& program, const std::string& cwd,
                            std::vector<std::string> args);

// The tail's words between blanks: the arguments that give a program on
// Linux the same command tail.
std::vector<std::string> Words(const std::string& tail);

// Options that run talypack.exe (the build's unless told) under wine with
// the raw command tail, in the directory; `windowsPath` is the Windows PATH
// put before the prefix's own (wine takes the Windows PATH from its
// registry, not from Linux's PATH).
e2e::RunOptions TalypackOptions(const std::string& cwd, const std::string& tail,
                                const std::string& windowsPath = "",
                                const std::string& talypack = "");
e2e::RunResult RunTalypackExe(const std::string& cwd, const std::string& tail,
                              const std::string& windowsPath = "");

// Copies the stand-in to the Linux path.
void InstallStandIn(const std::string& path);

// One tree laid out twice, each with its host's archiver stand-in, and the
// runs of talypack on Linux and of talypack.exe under wine on it with the
// tail, each ended when it takes longer than the time out.
struct SideBySide {
  e2e::TempTree onLinux;
  e2e::TempTree onWine;
  e2e::RunResult linux;
  e2e::RunResult windows;

  // Lays out both trees and runs both programs.
  SideBySide(const std::function<void(const e2e::TempTree&)>& layOut, const std::string& tail,
             int timeoutSeconds = 120);
  // Lays out both trees only; Run runs the programs. Several runs may go on
  // side by side once every tree is laid out: a stand-in written while
  // another thread starts a program would be open for writing in that
  // program's child for a moment, and starting it then fails ("text file
  // busy").
  explicit SideBySide(const std::function<void(const e2e::TempTree&)>& layOut);
  void Run(const std::string& tail, int timeoutSeconds);
};

}  // namespace wine
