#include "wine/wine_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace wine {

std::string WindowsBuild() {
  const char* build = std::getenv("TALYPACK_WINDOWS_BUILD");
  if (build == nullptr || *build == '\0') {
    ADD_FAILURE() << "TALYPACK_WINDOWS_BUILD must name the Windows build (scripts/test-wine)";
    return "/nonexistent";
  }
  return build;
}

std::string DriveC() { return WindowsBuild() + "/wine-prefix/drive_c"; }

std::vector<std::string> Words(const std::string& tail) {
  std::vector<std::string> words;
  std::istringstream in(tail);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

e2e::RunOptions TalypackOptions(const std::string& cwd, const std::string& tail,
                                const std::string& windowsPath) {
  e2e::RunOptions options;
  options.program = "/usr/bin/wine";
  options.cwd = cwd;
  std::string talypack = WindowsBuild() + "/bin/talypack.exe";
  options.env = {"WINEPREFIX=" + WindowsBuild() + "/wine-prefix", "WINEDEBUG=-all",
                 windowsPath.empty() ? "WINEPATH" : "WINEPATH=" + windowsPath};
  if (tail.find('"') == std::string::npos) {
    // Words without quotes or blanks reach the program as they are.
    options.args = {talypack};
    for (std::string& word : Words(tail)) options.args.push_back(std::move(word));
    return options;
  }
  std::string windowsName = "Z:" + talypack;
  std::replace(windowsName.begin(), windowsName.end(), '/', '\\');
  options.args = {WindowsBuild() + "/tests/wine/raw_command_line.exe"};
  options.env.push_back("RAW_PROGRAM=" + windowsName);
  options.env.push_back("RAW_TAIL=" + tail);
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

}  // namespace wine
