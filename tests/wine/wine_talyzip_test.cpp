// talyzip.exe under wine beside talyzip on Linux: the same options, exit
// codes, output and messages, archives with the same entries; and the README's
// example, talypack.exe with talyzip.exe as PKZIP, as on Linux.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/harness.h"
#include "wine/wine_run.h"

namespace wine {
namespace {

namespace fs = std::filesystem;

std::string LinuxBuild() { return fs::path(TALYPACK_BINARY).parent_path().parent_path().string(); }

// The output of a command run by the shell.
std::string Output(const std::string &command) {
  std::string out;
  FILE *pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "<cannot run " + command + ">";
  char buffer[4096];
  for (std::size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
  pclose(pipe);
  return out;
}

// What an archive holds: each entry's name, size and method, and every
// entry's bytes, as Info-ZIP reads them.
std::string Contents(const std::string &archive) {
  return Output("zipinfo -s '" + archive + "' | awk 'NR > 1 && NF > 8 {print $4, $6, $9}'") +
         Output("unzip -p '" + archive + "'");
}

// Two trees with the same files of the same time.
void LayOutFiles(const e2e::TempTree &tree) {
  tree.Write("MAIN.PAS", "program Main;\r\nbegin\r\n  WriteLn('packed twice');\r\nend.\r\n");
  tree.Write("notes.txt", std::string(3000, 'n'));
  tree.Write("SUB/UNIT1.PAS", "unit Unit1;\r\n");
  const auto fixed = fs::file_time_type::clock::now() - std::chrono::hours(24 * 30);
  for (const char *name : {"MAIN.PAS", "notes.txt", "SUB/UNIT1.PAS"}) {
    fs::last_write_time(tree.PathOf(name), fixed);
  }
}

TEST(WineTalyzip, TheSameOptionsExitCodesAndOutputAsOnLinux) {
  // Each step runs in both trees, in order, on what the steps before left.
  const std::vector<std::vector<std::string>> steps = {
      {},                  // no archive named: usage
      {"-v", "NONE.ZIP"},  // no such archive
      {"-ex", "A.ZIP", "MAIN.PAS", "NOTES.TXT"},
      {"-u", "A.ZIP", "MAIN.PAS"},  // nothing newer
      {"-r", "-p", "A.ZIP", "SUB"},
      {"A.ZIP", "NOFILE.PAS"},  // a name that matches nothing
      {"-v", "A.ZIP"},
      {"-d", "A.ZIP", "NOTES.TXT"},
      {"-v", "A.ZIP"},
      {"-q", "A.ZIP"},  // an option it does not know
  };
  e2e::TempTree onLinux;
  e2e::TempTree onWine;
  LayOutFiles(onLinux);
  LayOutFiles(onWine);
  for (const std::vector<std::string> &step : steps) {
    SCOPED_TRACE(testing::PrintToString(step));
    e2e::RunOptions linux;
    linux.program = LinuxBuild() + "/bin/talyzip";
    linux.cwd = onLinux.Path();
    linux.args = step;
    linux.fStderrToStdout = true;  // its messages as well
    e2e::RunResult expected = e2e::RunProgram(linux);
    e2e::RunOptions onWindows =
        WineOptions(WindowsBuild() + "/bin/talyzip.exe", onWine.Path(), step);
    onWindows.fStderrToStdout = true;
    e2e::RunResult windows = e2e::RunProgram(onWindows);
    EXPECT_EQ(windows.exitCode, expected.exitCode);
    EXPECT_EQ(windows.out, expected.out);
  }
  EXPECT_EQ(Contents(onWine.PathOf("A.ZIP")), Contents(onLinux.PathOf("A.ZIP")));
  EXPECT_NE(Contents(onWine.PathOf("A.ZIP")).find("SUB/UNIT1.PAS"), std::string::npos);
}

TEST(WineTalyzip, TheReadmeExampleGivesWhatItGivesOnLinux) {
  e2e::TempTree onLinux;
  e2e::TempTree onWine;
  for (const e2e::TempTree *tree : {&onLinux, &onWine}) {
    fs::copy(std::string(TALYPACK_SOURCE_DIR) + "/examples/calc", tree->Path(),
             fs::copy_options::recursive);
  }
  e2e::RunResult linux =
      e2e::RunTalypack(onLinux.Path(), {"calc", "/T", "--", "-ex"},
                       {"PATH=" + LinuxBuild() + "/libexec/talypack:/usr/bin:/bin"});
  e2e::RunResult windows =
      RunTalypackExe(onWine.Path(), "calc /T \"-ex\"", ZPath(WindowsBuild() + "/libexec/talypack"));
  ASSERT_EQ(linux.exitCode, 0) << linux.out;
  EXPECT_EQ(windows.exitCode, 0) << windows.out;
  EXPECT_EQ(windows.out, linux.out);
  EXPECT_EQ(Contents(onWine.PathOf("CALC.ZIP")), Contents(onLinux.PathOf("CALC.ZIP")));
  EXPECT_NE(Output("unzip -tq '" + onWine.PathOf("CALC.ZIP") + "'").find("No errors"),
            std::string::npos);
}

}  // namespace
}  // namespace wine
