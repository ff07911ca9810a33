// On Windows the command line is the DOS one, whole: --help and --version,
// which a POSIX build answers, are what any other parameter is there.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/harness.h"
#include "wine/wine_run.h"

namespace wine {
namespace {

TEST(WineHostOptions, AreOrdinaryParametersOnWindows) {
  e2e::TempTree tree;
  struct Case {
    std::string option;
    std::string upperCase;
  };
  for (const Case& c : {Case{"--help", "--HELP"}, Case{"--version", "--VERSION"}}) {
    const std::string& option = c.option;
    SCOPED_TRACE(option);
    // A source name, as the same name in upper case is on Linux.
    e2e::RunResult linux = e2e::RunTalypack(tree.Path(), {c.upperCase});
    e2e::RunResult windows = RunTalypackExe(tree.Path(), option);
    EXPECT_EQ(linux.exitCode, 7);
    EXPECT_EQ(windows.exitCode, 7);
    EXPECT_EQ(windows.out, linux.out);

    // An option talyzip does not know, as it is on Linux beside an archive.
    e2e::RunOptions onLinux;
    onLinux.program = std::filesystem::path(TALYPACK_BINARY).parent_path().string() + "/talyzip";
    onLinux.cwd = tree.Path();
    onLinux.args = {option, "A.ZIP"};
    onLinux.fStderrToStdout = true;
    e2e::RunOptions onWindows =
        WineOptions(WindowsBuild() + "/bin/talyzip.exe", tree.Path(), {option});
    onWindows.fStderrToStdout = true;
    e2e::RunResult zipLinux = e2e::RunProgram(onLinux);
    e2e::RunResult zipWindows = e2e::RunProgram(onWindows);
    EXPECT_EQ(zipLinux.exitCode, 1);
    EXPECT_EQ(zipWindows.exitCode, 1);
    EXPECT_EQ(zipWindows.out, zipLinux.out);
  }
}

}  // namespace
}  // namespace wine
