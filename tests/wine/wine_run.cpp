#include "wine/wine_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace wine {

std::string WindowsBuild() {
  const char* build = std::getenv("TALYPACK_WINDOWS_BUILD");
  // An empty value counts as unset, since it would turn "/bin/talypack.exe" into a path from the
  // root. ADD_FAILURE marks the test as failed but does not leave the function, so a path still
  // has to be returned.
  if (build == nullptr || *build == '\0') {
    ADD_FAILURE() << "TALYPACK_WINDOWS_BUILD must name the Windows build (scripts/test-wine)";
    return "/nonexistent";
  }
  return build;
}

std::string DriveC() { return WindowsBuild() + "/wine-prefix/drive_c"; }

// Expects an absolute path: "/tmp/a" gives "Z:\tmp\a", while "a" would give "Z:a", which Windows
// takes relative to the current directory of drive Z:.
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
  options.env = {"WINEPREFIX=" + WindowsBuild() + "/wine-prefix", "WINEDEBUG=-all"};
  return options;
}

// Any run of white space separates, so "main  /L" gives two words and an empty tail none. Quotes
// mean nothing here: `"-ex -r"` would be cut in two, which is why TalypackOptions does not send
// such tails through it.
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
  e2e::RunOptions options =
      raw ? WineOptions(WindowsBuild() + "/tests/wine/raw_command_line.exe", cwd, {})
          : WineOptions(program, cwd, Words(tail));
  options.env.push_back(windowsPath.empty() ? "WINEPATH" : "WINEPATH=" + windowsPath);
  // wine builds one command line out of separate arguments and escapes quotes in them, so a quoted
  // tail travels in a variable instead.
  if (raw) {
    options.env.push_back("RAW_PROGRAM=" + ZPath(program));
    options.env.push_back("RAW_TAIL=" + tail);
  }
  return options;
}

e2e::RunResult RunTalypackExe(const std::string& cwd, const std::string& tail,
                              const std::string& windowsPath) {
  return e2e::RunProgram(TalypackOptions(cwd, tail, windowsPath));
}

// Makes the folders above the path first, so a test can name one that does not exist yet, such as
// "pk q/PKZIP.EXE". A copy that fails throws, which fails the test.
void InstallStandIn(const std::string& path) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::filesystem::copy_file(WindowsBuild() + "/tests/wine/PKZIP.EXE", path,
                             std::filesystem::copy_options::overwrite_existing);
}

}  // namespace wine
