/*
 * Each test types a command line into a simulated DOS machine, parses it inside RunToEnd and then
 * reads the exit code and the settings left in the Context. The parameters have to be set before
 * the parser runs, because it reads them from that machine. A refused line ends the run inside
 * ParseCommandLine with a code of its own, while an accepted one gets past it to EndRun with 0.
 * The Context is built outside the run, so its settings can still be inspected once the run has
 * ended.
 */
#include "run/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/exit_path.h"
#include "support/simulated_dos.h"

namespace talypack {
namespace {

struct Case {
  const char* typed;  // what follows the program name, split as DOS splits it
  int exitCode;       // 0: accepted
  // For exit code 3 this holds the expected CmdLine text instead; for codes 1, 2 and 4 it is not
  // checked.
  const char* sourceName;
  const char* zipParms;
  bool fLog;
  bool fTPU;
};

// Q stands for one double quote in the typed text.
std::string Quoted(const char* typed) {
  std::string text = typed;
  for (char& c : text) {
    if (c == 'Q') c = '"';
  }
  return text;
}

TEST(ParseCommandLine, Table) {
  const Case cases[] = {
      {"main.pas /t", 0, "MAIN.PAS", "", false, true},
      {"MAIN /L Q-ex -rQ", 0, "MAIN", "-ex -r", true, false},
      {"MAIN Q-ex    -rQ", 0, "MAIN", "-ex -r", false, false},
      {"MAIN Q -ex Q", 0, "MAIN", " -ex ", false, false},
      {"MAIN Q/TQ", 0, "MAIN", "/T", false, false},
      {"MAINQ-xQ", 0, "MAIN", "-x", false, false},
      {"MAIN QaQ QbQ", 0, "MAIN\"B\"", "a", false, false},
      {"MAIN QQ", 0, "MAIN", "", false, false},
      {"c:\\src\\main /T /L Q-aQ", 0, "C:\\SRC\\MAIN", "-a", true, true},
      {"m a i n", 0, "MAIN", "", false, false},
      {"MAIN SUB", 0, "MAINSUB", "", false, false},
      {"MAIN / T", 0, "MAIN", "", false, true},
      {"MAIN /t/l", 0, "MAIN", "", true, true},
      {"MAIN /LT", 0, "MAINT", "", true, false},
      {"MAIN\t/T", 0, "MAIN", "", false, true},
      {"", 1, "", "", false, false},
      {"MAIN /?", 1, "", "", false, false},
      {"MAIN /help", 1, "", "", false, false},
      {"MAIN Q/HQ", 0, "MAIN", "/H", false, false},
      {"MAIN Q-ex", 2, "", "", false, false},
      {"MAIN /T /T", 3, "MAIN/T", "", false, false},
      {"MAIN /x", 3, "MAIN/X", "", false, false},
      {"Q-exQ", 4, "", "", false, false},
      {"/T /L", 4, "", "", false, false},
  };
  for (const Case& c : cases) {
    std::string typed = Quoted(c.typed);
    SCOPED_TRACE(typed);
    dos::sim::SimulatedDos machine;
    machine.SetCommandTail(typed);
    Context context(machine);
    int code = machine.RunToEnd([&] {
      ParseCommandLine(context);
      // Reached only if the parser returns, which is what makes 0 mean accepted.
      EndRun(context, 0);
    });
    // A wrong code leaves the whole test, so the rows after it are not tried.
    ASSERT_EQ(code, c.exitCode);
    const Settings& settings = context.settings;
    if (code == 0) {
      EXPECT_EQ(settings.SourceName.View(), c.sourceName);
      EXPECT_EQ(settings.ZipParms.View(), c.zipParms);
      EXPECT_EQ(settings.fLog, c.fLog);
      EXPECT_EQ(settings.fTPU, c.fTPU);
    } else if (code == 3) {
      EXPECT_EQ(settings.CmdLine.View(), c.sourceName);  // the message shows the line at that point
    }
  }
}

TEST(ParseCommandLine, JoinedParametersAreCutAt255) {
  dos::sim::SimulatedDos machine;
  machine.SetParameters({std::string(200, 'A'), std::string(100, 'B')});
  Context context(machine);
  ASSERT_EQ(machine.RunToEnd([&] {
    ParseCommandLine(context);
    EndRun(context, 0);
  }),
            0);
  // All 200 A and 54 of the 100 B remain, 254 characters in all; the surplus is dropped without an
  // error.
  EXPECT_EQ(context.settings.SourceName.View(), std::string(200, 'A') + std::string(54, 'B'));
}

// Parameters the host could not carry whole: refused as too many, with
// "--" where the archiver's part began, before anything else is read.
TEST(ParseCommandLine, ParametersTheHostCouldNotCarryAreTooMany) {
  dos::sim::SimulatedDos machine;
  machine.SetParameters({"MAIN", "\"-ex", "-r\""});
  machine.SetParamsNotCarried();
  Context context(machine);
  // No EndRun follows here: the parser itself has to end the run with 3.
  EXPECT_EQ(machine.RunToEnd([&] { ParseCommandLine(context); }), 3);
  std::vector<std::string> lines = machine.ConsoleLines();
  // Keeps the unsigned subtraction below from wrapping round when there are too few lines. The
  // message is ninth from the end because eight more lines follow it.
  ASSERT_GE(lines.size(), 9u);
  EXPECT_EQ(lines[lines.size() - 9], "TALYPACK: Too many parameters, s=--!");
}

}  // namespace
}  // namespace talypack
