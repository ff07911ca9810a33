// The run's endings with talypack.exe under wine: the same console bytes,
// exit code and list as talypack on Linux wherever both hosts can have the
// ending, then the faults of the list file, the archiver and the console as
// Windows makes them real, and Ctrl-C.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "e2e/harness.h"
#include "wine/wine_run.h"

namespace wine {
namespace {

using e2e::TempTree;

// A program with a unit (with LF-only line ends), an include, a file that
// is missing, a name that ends in a backslash and an extra file, with names
// on disk in every letter case.
void LayOutProgram(const TempTree& tree) {
  tree.Write("main.pas",
             "program Main;\r\nuses Dos, Util;\r\n{$I DEFS.INC}\r\n{$I SUB\\}\r\n"
             "{TALLYPACK INCLUDE: README.DOC,MAKE.BAT}\r\nbegin end.\r\n");
  tree.MakeDirectory("Sub");
  tree.Write("Util.Pas", "unit Util;\ninterface\nuses Missing;\nimplementation\nend.\n");
  tree.Write("UTIL.TPU", "tpu");
  tree.Write("defs.inc", "{ defs }\r\n");
  tree.Write("README.DOC", "read me\r\n");
}

// The last line before the notice: the reason of a run that failed.
std::string FailLine(const std::string& out) {
  std::vector<std::string> lines = e2e::Lines(out);
  return lines.size() >= 9 ? lines[lines.size() - 9] : "<too short>";
}

TEST(WineEndings, TheSameAsOnLinux) {
  struct Case {
    const char* label;
    const char* tail;
    int exitCode;
  } cases[] = {
      {"no parameter", "", 1},
      {"help", "/H", 1},
      {"open quote", "main \"-ex", 2},
      {"slash left over", "main /x", 3},
      {"no source name", "/T", 4},
      {"main source missing", "nomain", 7},
      {"log only", "main /L", 0},
      {"normal run", "main", 0},
      {"units and archiver parameters", "main /t \"-ex -r\"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    SideBySide both(LayOutProgram, c.tail);
    EXPECT_EQ(both.linux.exitCode, c.exitCode);
    EXPECT_EQ(both.windows.exitCode, c.exitCode);
    EXPECT_EQ(both.windows.out, both.linux.out);
    EXPECT_EQ(both.onWine.Read("pkzip.list"), both.onLinux.Read("pkzip.list"));
    EXPECT_FALSE(both.onWine.Exists("TALYPACK.DAT"));
  }
}

// Windows users put a PATH directory in double quotes; the command
// interpreter drops them when it searches, and so does the tool.
TEST(WineEndings, AQuotedPathEntryIsSearched) {
  TempTree tree;
  LayOutProgram(tree);
  InstallStandIn(tree.PathOf("pk q/PKZIP.EXE"));
  e2e::RunResult run =
      RunTalypackExe(tree.Path(), "main", "C:\\nowhere;\"" + ZPath(tree.PathOf("pk q")) + "\"");
  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_EQ(tree.Read("pkzip.list"), "MAIN.PAS\r\nUTIL.PAS\r\nDEFS.INC\r\nREADME.DOC\r\n");
  EXPECT_FALSE(tree.Exists("TALYPACK.DAT"));
}

TEST(WineEndings, TheArchiverGetsTheRawCommandTail) {
  TempTree tree;
  LayOutProgram(tree);
  InstallStandIn(tree.PathOf("PKZIP.EXE"));
  e2e::RunResult run = RunTalypackExe(tree.Path(), "main /t \"-ex -r\"");
  ASSERT_EQ(run.exitCode, 0) << run.out;
  std::string args = tree.Read("pkzip.args");
  EXPECT_NE(args.find("PKZIP.EXE\" MAIN @TALYPACK.DAT -ex -r"), std::string::npos) << args;
}

TEST(WineEndings, AnOemNameInASourceReachesTheFileOfItsWindowsName) {
  // "\x82" is "é" in code page 437, wine's OEM code page here; the file is
  // named "été.inc" on disk, as Explorer would name it.
  TempTree tree;
  tree.Write("MAIN.PAS", "program Main;\r\n{$I \x82T\x82.INC}\r\n");
  tree.Write("\xC3\xA9t\xC3\xA9.inc", "{ accents }\r\n");
  InstallStandIn(tree.PathOf("PKZIP.EXE"));
  e2e::RunResult run = RunTalypackExe(tree.Path(), "main");
  ASSERT_EQ(run.exitCode, 0) << run.out;
  EXPECT_NE(run.out.find("PROCESSING: \x82T\x82.INC\r\n"), std::string::npos) << run.out;
  EXPECT_EQ(tree.Read("pkzip.list"), "MAIN.PAS\r\n\x82T\x82.INC\r\n");
}

TEST(WineEndings, AnArchiverThatFailsOrIsEndedEndsWith8) {
  const char* endings[] = {"3", "300", "terminate"};
  for (const char* ending : endings) {
    SCOPED_TRACE(ending);
    TempTree tree;
    LayOutProgram(tree);
    InstallStandIn(tree.PathOf("PKZIP.EXE"));
    e2e::RunOptions options = TalypackOptions(tree.Path(), "main");
    options.env.push_back(std::string("PKZIP_STANDIN_EXIT=") + ending);
    e2e::RunResult run = e2e::RunProgram(options);
    EXPECT_EQ(run.exitCode, 8) << run.out;
    EXPECT_NE(tree.Read("pkzip.list"), "<missing>");  // it ran, with the list
    EXPECT_FALSE(tree.Exists("TALYPACK.DAT"));
  }
}

TEST(WineEndings, FaultsOfTheListFileTheArchiverAndTheConsole) {
  const std::string complete = "MAIN.PAS\r\nUTIL.PAS\r\nDEFS.INC\r\nREADME.DOC\r\n";
  struct Case {
    const char* label;
    void (*layOut)(const TempTree&);
    void (*adjust)(e2e::RunOptions&, const TempTree&);
    int exitCode;
    const char* failLine;   // nullptr: not checked
    const char* listAfter;  // nullptr: the complete list
  } cases[] = {
      {"read-only list file from before",
       [](const TempTree& tree) {
         InstallStandIn(tree.PathOf("PKZIP.EXE"));
         tree.Write("TALYPACK.DAT", "old list\r\n");
         tree.Chmod("TALYPACK.DAT", 0444);
       },
       [](e2e::RunOptions&, const TempTree&) {}, 5, "TALYPACK: IOErr of 5 encountered!",
       "old list\r\n"},
      {"disk full while the list is written",
       [](const TempTree& tree) { InstallStandIn(tree.PathOf("PKZIP.EXE")); },
       [](e2e::RunOptions& options, const TempTree&) {
         // Windows reports a full disk as an error; wine reports a file
         // past the size limit as one when SIGXFSZ is ignored, as a shell
         // can leave it for its commands.
         options.args.insert(options.args.begin(),
                             {"-c", "trap '' XFSZ; exec \"$0\" \"$@\"", options.program});
         options.program = "/bin/sh";
         options.fileSizeLimit = 8;
       },
       5, "TALYPACK: IOErr of 101 encountered!", "MAIN.PAS"},
      {"archiver not found", [](const TempTree& tree) { tree.MakeDirectory("empty"); },
       [](e2e::RunOptions& options, const TempTree& tree) {
         options = TalypackOptions(tree.Path(), "main", "Z:" + tree.PathOf("empty"));
       },
       6, nullptr, nullptr},
      {"list file that is a second name of a source",
       [](const TempTree& tree) {
         InstallStandIn(tree.PathOf("PKZIP.EXE"));
         ASSERT_EQ(link(tree.PathOf("defs.inc").c_str(), tree.PathOf("TALYPACK.DAT").c_str()), 0);
       },
       [](e2e::RunOptions&, const TempTree&) {}, 5, "TALYPACK: IOErr of 5 encountered!",
       "{ defs }\r\n"},
      {"list file that would be the main source",
       [](const TempTree& tree) {
         InstallStandIn(tree.PathOf("PKZIP.EXE"));
         tree.Write("TALYPACK.DAT", "program Listed;\r\n");
       },
       [](e2e::RunOptions& options, const TempTree& tree) {
         options = TalypackOptions(tree.Path(), "talypack.dat");
       },
       5, "TALYPACK: IOErr of 5 encountered!", "program Listed;\r\n"},
      {"archiver that cannot be started",
       [](const TempTree& tree) { tree.Write("PKZIP.EXE", "not a program\r\n"); },
       [](e2e::RunOptions&, const TempTree&) {}, 5, "TALYPACK: IOErr of 11 encountered!", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempTree tree;
    LayOutProgram(tree);
    c.layOut(tree);
    e2e::RunOptions options = TalypackOptions(tree.Path(), "main");
    c.adjust(options, tree);
    e2e::RunResult run = e2e::RunProgram(options);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.out;
    if (c.failLine != nullptr) {
      EXPECT_EQ(FailLine(run.out), c.failLine) << run.out;
    }
    EXPECT_EQ(tree.Read("TALYPACK.DAT"), c.listAfter != nullptr ? c.listAfter : complete);
    EXPECT_EQ(tree.Read("pkzip.list"), "<missing>");  // no archiver ran
  }
}

TEST(WineEndings, ASecondRunInTheDirectoryEndsWith5WhileTheFirstHoldsTheList) {
  TempTree tree;
  LayOutProgram(tree);
  InstallStandIn(tree.PathOf("PKZIP.EXE"));
  // The first run's archiver waits, with the list file held by its run.
  e2e::RunOptions first = TalypackOptions(tree.Path(), "main");
  first.env.push_back("PKZIP_STANDIN_SLEEP=3000");
  e2e::RunResult firstRun;
  std::thread running([&] { firstRun = e2e::RunProgram(first); });
  for (int i = 0; i < 200 && !tree.Exists("pkzip.args"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  e2e::RunResult second = RunTalypackExe(tree.Path(), "main");
  running.join();
  EXPECT_EQ(second.exitCode, 5) << second.out;
  EXPECT_EQ(FailLine(second.out), "TALYPACK: IOErr of 5 encountered!");
  EXPECT_EQ(firstRun.exitCode, 0) << firstRun.out;
  EXPECT_EQ(tree.Read("pkzip.list"), "MAIN.PAS\r\nUTIL.PAS\r\nDEFS.INC\r\nREADME.DOC\r\n");
  EXPECT_FALSE(tree.Exists("TALYPACK.DAT"));
}

// The text between the quotes is what the archiver gets: as on Linux, 232
// characters are carried and more are refused.
TEST(WineEndings, ArchiverParametersTheCommandLineCannotCarryEndWith3) {
  struct Case {
    std::size_t length;
    int exitCode;
  };
  for (const Case& c : {Case{232, 0}, Case{233, 3}, Case{240, 3}}) {
    SCOPED_TRACE(c.length);
    TempTree tree;
    LayOutProgram(tree);
    InstallStandIn(tree.PathOf("PKZIP.EXE"));
    e2e::RunResult run = RunTalypackExe(tree.Path(), "main \"" + std::string(c.length, 'p') + "\"");
    EXPECT_EQ(run.exitCode, c.exitCode) << run.out;
    if (c.exitCode == 3) {
      EXPECT_FALSE(tree.Exists("TALYPACK.DAT"));
      EXPECT_EQ(tree.Read("pkzip.list"), "<missing>");
    }
  }
}

// The write's error number, as on Linux: 101 for a device that takes no
// more, 6 for a closed standard output.
TEST(WineEndings, AConsoleThatCannotBeWrittenEndsWithTheWritesErrorNumber) {
  for (bool fClosed : {false, true}) {
    SCOPED_TRACE(fClosed ? "closed" : "/dev/full");
    TempTree tree;
    LayOutProgram(tree);
    e2e::RunOptions options = TalypackOptions(tree.Path(), "main /L");
    options.fStdoutToDevFull = !fClosed;
    options.stdoutFd = fClosed ? e2e::kClosedStdout : -1;
    EXPECT_EQ(e2e::RunProgram(options).exitCode, fClosed ? 6 : 101);
  }
}

TEST(WineEndings, CtrlCDuringTheScanEndsWith255BeforeAnyListFile) {
  TempTree tree;
  std::string source = "program Main;\r\n";
  for (int i = 0; i < 1000000; ++i)
    source += "{ a long source, line " + std::to_string(i) + " }\r\n";
  tree.Write("MAIN.PAS", source);
  InstallStandIn(tree.PathOf("PKZIP.EXE"));
  // Wine turns SIGINT into the console's Ctrl-C event. A progress line is
  // written once its file is scanned: the last line before the scan starts
  // is the echo of the settings.
  e2e::RunOptions options = TalypackOptions(tree.Path(), "main");
  options.interruptWhenOutputHas = "ZipName   : MAIN<<<";
  e2e::RunResult run = e2e::RunProgram(options);
  EXPECT_EQ(run.exitCode, 255) << "signal " << run.signal << "\n" << run.out;
  EXPECT_FALSE(tree.Exists("TALYPACK.DAT"));
  EXPECT_EQ(tree.Read("pkzip.list"), "<missing>");
}

TEST(WineEndings, CtrlCWhileTheArchiverRunsIsLeftToIt) {
  TempTree tree;
  LayOutProgram(tree);
  InstallStandIn(tree.PathOf("PKZIP.EXE"));
  e2e::RunOptions options = TalypackOptions(tree.Path(), "main");
  options.env.push_back("PKZIP_STANDIN_SLEEP=1500");
  options.interruptWhenOutputHas = "stand-in waits";
  e2e::RunResult run = e2e::RunProgram(options);
  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_FALSE(tree.Exists("TALYPACK.DAT"));
}

}  // namespace
}  // namespace wine
