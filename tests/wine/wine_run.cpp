/*
 * Builds the options for running Windows programs under wine, and runs a talypack tail on Linux
 * and under wine for comparison. The paths to the programs and to the wine prefix are derived from
 * WindowsBuild, so one environment variable decides which build is tested. TalypackOptions picks
 * how the tail travels: as separate arguments, or whole through the environment. SideBySide fills
 * both trees before Run starts anything, then keeps the two results for the test to compare.
 */
#include "wine/wine_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace wine {

std::string WindowsBuild() {
  const char* build = std::getenv("TALYPACK_WINDOWS_BUILD");
  // An empty variable counts as unset. ADD_FAILURE marks the test as failed without leaving it, so
  // a path must still be returned.
  if (build == nullptr || *build == '\0') {
    ADD_FAILURE() << "TALYPACK_WINDOWS_BUILD must name the Windows build (scripts/test-wine)";
    return "/nonexistent";
  }
  return build;
}

std::string DriveC() { return WindowsBuild() + "/wine-prefix/drive_c"; }

// The path must be absolute: "/tmp/a" gives "Z:\tmp\a", but "a/b" would give "Z:a\b", which
// Windows takes as relative to the drive's current directory.
std::string ZPath(const std::string& path) {
  std::string windowsName = "Z:" + path;
  std::replace(windowsName.begin(), windowsName.end(), '/', '\\');
  return windowsName;
}

e2e::RunOptions WineOptions(const std::string& program, const std::string& cwd,
                            std::vector<std::string> args) {
  e2e::RunOptions options;
  options.program = "/usr/bin/wine";
  options.cwd = cwd;
  options.args = {program};
  options.args.insert(options.args.end(), args.begin(), args.end());
  // This sets the whole list, so callers append their own variables afterwards, as TalypackOptions
  // does.
  options.env = {"WINEPREFIX=" + WindowsBuild() + "/wine-prefix", "WINEDEBUG=-all"};
  return options;
}

std::vector<std::string> Words(const std::string& tail) {
  std::vector<std::string> words;
  std::istringstream in(tail);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

e2e::RunOptions TalypackOptions(const std::string& cwd, const std::string& tail,
                                const std::string& windowsPath, const std::string& talypack) {
  const std::string program = talypack.empty() ? WindowsBuild() + "/bin/talypack.exe" : talypack;
  // Words without quotes or blanks reach the program as they are.
  bool raw = tail.find('"') != std::string::npos;
  // A quote forces the raw way, because Words knows nothing of quoting: "a b" in quotes would
  // become two words, each with one stray quote.
  e2e::RunOptions options =
      raw ? WineOptions(WindowsBuild() + "/tests/wine/raw_command_line.exe", cwd, {})
          : WineOptions(program, cwd, Words(tail));
  options.env.push_back(windowsPath.empty() ? "WINEPATH" : "WINEPATH=" + windowsPath);
  if (raw) {
    // The helper gets no arguments. It is a Windows program, hence the Z: name, while the tail
    // goes over with its blanks and quotes unchanged.
    options.env.push_back("RAW_PROGRAM=" + ZPath(program));
    options.env.push_back("RAW_TAIL=" + tail);
  }
  return options;
}

e2e::RunResult RunTalypackExe(const std::string& cwd, const std::string& tail,
                              const std::string& windowsPath) {
  return e2e::RunProgram(TalypackOptions(cwd, tail, windowsPath));
}

void InstallStandIn(const std::string& path) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::filesystem::copy_file(WindowsBuild() + "/tests/wine/PKZIP.EXE", path,
                             std::filesystem::copy_options::overwrite_existing);
}

namespace {

std::string LinuxStandIn() {
  std::ifstream in(std::string(TALYPACK_SOURCE_DIR) + "/tests/e2e/fixtures/recording_pkzip.sh");
  std::ostringstream script;
  script << in.rdbuf();
  return script.str();
}

}  // namespace

SideBySide::SideBySide(const std::function<void(const e2e::TempTree&)>& layOut,
                       const std::string& tail, int timeoutSeconds)
    : SideBySide(layOut) {
  Run(tail, timeoutSeconds);
}

SideBySide::SideBySide(const std::function<void(const e2e::TempTree&)>& layOut) {
  layOut(onLinux);
  onLinux.Write("PKZIP.EXE", LinuxStandIn());
  onLinux.Chmod("PKZIP.EXE", 0755);
  layOut(onWine);
  InstallStandIn(onWine.PathOf("PKZIP.EXE"));
}

// The runs follow one another, each with the full time out, so a call can take about twice that.
// Calling again overwrites both results.
void SideBySide::Run(const std::string& tail, int timeoutSeconds) {
  e2e::RunOptions onLinuxOptions;
  onLinuxOptions.cwd = onLinux.Path();
  onLinuxOptions.args = Words(tail);
  onLinuxOptions.timeoutSeconds = timeoutSeconds;
  linux = e2e::RunProgram(onLinuxOptions);
  e2e::RunOptions onWineOptions = TalypackOptions(onWine.Path(), tail);
  onWineOptions.timeoutSeconds = timeoutSeconds;
  windows = e2e::RunProgram(onWineOptions);
}

}  // namespace wine
