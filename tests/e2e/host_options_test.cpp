// The host's own options of both programs, through the built binaries:
// --help and --version standing alone answer and end with 0; beside any
// other argument they are what they always were.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "e2e/harness.h"

namespace e2e {
namespace {

RunResult RunBoth(const std::string& program, const std::string& cwd,
                  std::vector<std::string> args) {
  RunOptions options;
  options.program = program;
  options.args = std::move(args);
  options.cwd = cwd;
  options.fStderrToStdout = true;  // nothing but the answer may come out
  return RunProgram(options);
}

std::string Lf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

bool EveryLineEndsInCrLf(std::string_view out) {
  for (std::size_t at = out.find('\n'); at != std::string_view::npos; at = out.find('\n', at + 1)) {
    if (at == 0 || out[at - 1] != '\r') return false;
  }
  return out.ends_with("\r\n");
}

// The answers are the host's, so their lines end in LF, as a pipe into the
// host's tools expects (talypack --version | cut -d' ' -f2); the tool's own
// console, /H's usage text as much as a whole run's, keeps DOS's CR LF.
TEST(HostOptions, HelpAndVersionAloneAnswerInLfLinesAndEndWith0) {
  TempTree tree;
  tree.Write("MAIN.PAS", "{$I DEFS.INC}\r\n");
  tree.Write("DEFS.INC", "");
  RunResult help = RunBoth(TALYPACK_BINARY, tree.Path(), {"--help"});
  std::vector<std::string> helpLines = UsageLines();
  helpLines.insert(
      helpLines.end(),
      {"On this host:", "  talypack main /t -- -ex -p   everything after -- is the zip parms",
       "  TALYPACK_DIRS=..\\UNITS;INC   folders where units and includes are",
       "                               also looked for, as the compiler's /U and /I",
       "Hints on standard error tell what a build from the archive would still",
       "miss and how to add it (2>/dev/null leaves them out): man talypack."});
  EXPECT_EQ(help.out, Lf(helpLines));
  EXPECT_EQ(help.exitCode, 0);
  RunResult version = RunBoth(TALYPACK_BINARY, tree.Path(), {"--version"});
  EXPECT_EQ(version.out, "talypack " TALYPACK_VERSION "\n");
  EXPECT_EQ(version.exitCode, 0);

  for (const std::vector<std::string>& args : {std::vector<std::string>{"/H"}, {"MAIN", "/L"}}) {
    SCOPED_TRACE(args[0]);
    RunResult run = RunBoth(TALYPACK_BINARY, tree.Path(), args);
    EXPECT_EQ(run.out.substr(0, CrLf(BannerLines()).size()), CrLf(BannerLines()));
    EXPECT_TRUE(EveryLineEndsInCrLf(run.out)) << run.out;
  }
  EXPECT_NE(RunBoth(TALYPACK_BINARY, tree.Path(), {"/H"}).out.find(CrLf(UsageLines())),
            std::string::npos);

  // talyzip's answer to --help is the usage text it shows with a fault of
  // its command line, on standard output.
  RunResult fault = RunBoth(TALYZIP_BINARY, tree.Path(), {"-z"});
  const std::string faultLine = "talyzip: unknown option \"-z\"\n";
  ASSERT_EQ(fault.out.substr(0, faultLine.size()), faultLine);
  help = RunBoth(TALYZIP_BINARY, tree.Path(), {"--help"});
  EXPECT_EQ(help.out, fault.out.substr(faultLine.size()));
  EXPECT_EQ(help.out.substr(0, 15), "usage: talyzip ");
  EXPECT_EQ(help.exitCode, 0);
  version = RunBoth(TALYZIP_BINARY, tree.Path(), {"--version"});
  EXPECT_EQ(version.out, "talyzip " TALYPACK_VERSION "\n");
  EXPECT_EQ(version.exitCode, 0);
}

TEST(HostOptions, AnAnswerThatCannotBeWrittenEndsWithTheConsoleError) {
  TempTree tree;
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    RunOptions options;
    options.args = {option};
    options.cwd = tree.Path();
    options.fStdoutToDevFull = true;
    EXPECT_EQ(RunProgram(options).exitCode, 101);
    options.program = TALYZIP_BINARY;
    EXPECT_EQ(RunProgram(options).exitCode, 8);
  }
}

// The DOS command line is untouched: beside another argument, or in another
// letter case, the options are parameters as before, and /H and /? still
// end with 1. Each run is the same, byte for byte, as the run of its
// upper-case twin, which no host takes for an option.
TEST(HostOptions, AnythingElseIsTheDosCommandLineAsBefore) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> twin;
    int exitCode;
  };
  const Case cases[] = {
      {{"--help", "/L"}, {"--HELP", "/L"}, 7},
      {{"--version", "/T"}, {"--VERSION", "/T"}, 7},
      {{"main", "--help"}, {"main", "--HELP"}, 7},
      {{"-h"}, {"-H"}, 7},
      {{"/H"}, {"/h"}, 1},
      {{"/?"}, {"main", "/?"}, 1},
  };
  TempTree tree;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
    RunResult run = RunBoth(TALYPACK_BINARY, tree.Path(), c.args);
    EXPECT_EQ(run.out, RunBoth(TALYPACK_BINARY, tree.Path(), c.twin).out);
    EXPECT_EQ(run.exitCode, c.exitCode);
  }
  RunResult withArchive = RunBoth(TALYZIP_BINARY, tree.Path(), {"--help", "X"});
  EXPECT_EQ(withArchive.out.substr(0, 33), "talyzip: unknown option \"--help\"\n");
  EXPECT_EQ(withArchive.exitCode, 1);
}

}  // namespace
}  // namespace e2e
