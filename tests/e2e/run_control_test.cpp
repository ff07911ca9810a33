// The built binary from its command line to its last byte: banner, usage
// and messages, the settings echo, the main source, the exit codes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "e2e/harness.h"

namespace e2e {
namespace {

// The parts are joined in the order given, so a test spells out expected console output block by
// block, and a single line such as {message} can stand between two blocks.
std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// What a run ended by Fail prints: the message stands after the usage text and before the notice.
// The tests compare the whole output with this, so an extra or missing blank line fails them too.
std::vector<std::string> FailLines(const std::string& message) {
  return Join({BannerLines(), UsageLines(), {message}, NoticeLines()});
}

TEST(RunControl, NoParameterShowsHelpAndEndsWith1) {
  TempTree tree;
  RunResult run = RunTalypack(tree.Path(), {});
  EXPECT_EQ(run.out, CrLf(FailLines("TALYPACK: Show help only!")));
  EXPECT_EQ(run.exitCode, 1);
}

TEST(RunControl, CommandLineFaultsEndThroughFail) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
    int exitCode;
  };
  // The leftover text in the "Too many parameters" message is upper-cased and has lost its blanks.
  // A known switch is taken out once: of MAIN /T /T one /T goes and MAIN/T remains, while the
  // unknown /X stays at its first use. Switches or quoted parameters alone leave no source name,
  // which gives 4.
  const Case cases[] = {
      {{"MAIN", "/?"}, "TALYPACK: Show help only!", 1},
      {{"main", "/help"}, "TALYPACK: Show help only!", 1},
      {{"MAIN", "\"-ex"}, "TALYPACK: No right quote (\") entered!", 2},
      {{"MAIN", "/x"}, "TALYPACK: Too many parameters, s=MAIN/X!", 3},
      {{"MAIN", "/T", "/T"}, "TALYPACK: Too many parameters, s=MAIN/T!", 3},
      {{"/T", "/L"}, "TALYPACK: MUST specify source file name!", 4},
      {{"\"-ex\""}, "TALYPACK: MUST specify source file name!", 4},
  };
  // The tree stays empty, so a faulty command line that slipped through would end with 7 for a
  // missing source instead of the code expected here.
  TempTree tree;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    RunResult run = RunTalypack(tree.Path(), c.args);
    EXPECT_EQ(run.out, CrLf(FailLines(c.message)));
    EXPECT_EQ(run.exitCode, c.exitCode);
  }
}

// The five lines of the settings echo, in the order the tool prints them after the banner. The <<<
// closes each text value, so that blanks at its end show up in a comparison.
std::vector<std::string> Echo(const std::string& source, const std::string& parms, bool log,
                              bool tpu, const std::string& zipName) {
  return {"SOURCE    : " + source + "<<<", "ZIP parms : " + parms + "<<<",
          std::string("fLog      : ") + (log ? "TRUE" : "FALSE"),
          std::string("fTPU      : ") + (tpu ? "TRUE" : "FALSE"), "ZipName   : " + zipName + "<<<"};
}

TEST(RunControl, ReadsAMixedCaseMainSourceAndEndsWithTheNotice) {
  TempTree tree;
  // The name on disk is in mixed case while the parameter and the echo are in upper case, so the
  // run passes only when the lookup ignores case.
  tree.Write("Main.pas", "program Main;\r\nbegin\r\nend.\r\n");
  RunResult run = RunTalypack(tree.Path(), {"MAIN", "/T", "/L", "\"-ex\""});
  std::vector<std::string> lines = Lines(run.out);
  std::vector<std::string> head =
      Join({BannerLines(), Echo("MAIN.PAS", "-ex", true, true, "MAIN"), {"PROCESSING: MAIN.PAS"}});
  // Both ranges below are built by iterator arithmetic, which is undefined on a shorter vector.
  // The 1 is the empty line before the notice.
  ASSERT_GE(lines.size(), head.size() + NoticeLines().size() + 1);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + head.size()), head);
  std::vector<std::string> tail(lines.end() - NoticeLines().size() - 1, lines.end());
  EXPECT_EQ(tail, Join({{""}, NoticeLines()}));
  // Lines gives no empty last entry for the final line end, so that is checked on the raw output.
  EXPECT_EQ(run.out.substr(run.out.size() - 2), "\r\n");
  EXPECT_EQ(run.exitCode, 0);
}

TEST(RunControl, ArchiverParametersAfterDoubleDashOrInTypedQuotes) {
  TempTree tree;
  tree.Write("MAIN.PAS", "");
  struct Case {
    std::vector<std::string> args;
    std::string parms;
  };
  const Case cases[] = {
      {{"MAIN", "/t", "--", "-ex", " -r"}, "-ex -r"},
      {{"MAIN", "\"-ex\""}, "-ex"},
      {{"MAIN", "/L"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parms);
    // Only the echo is compared, so how the run ends after it does not matter here.
    std::vector<std::string> lines = Lines(RunTalypack(tree.Path(), c.args).out);
    // The banner fills entries 0 to 3 and SOURCE is entry 4, which puts the archiver parameters in
    // entry 5.
    ASSERT_GT(lines.size(), 5u);
    EXPECT_EQ(lines[5], "ZIP parms : " + c.parms + "<<<");
  }
}

TEST(RunControl, MainSourceThatCannotBeOpened) {
  TempTree tree;
  tree.MakeDirectory("adir.pas");
  tree.Write("locked.pas", "x");
  // Mode 0 does not stop root from reading, so this case holds only when the tool runs as another
  // user, which fAsNobody asks for.
  tree.Chmod("locked.pas", 0);
  struct Case {
    std::vector<std::string> args;
    std::string progress;
    bool fAsNobody;
  };
  // The progress line is still open when the source fails to open, so the message follows the name
  // with no blank: NOFILE.PAS and "Source file not found." run together. A missing file has its
  // own wording, while a missing directory gives error 3 and a directory or unreadable file error
  // 5.
  const Case cases[] = {
      {{"nofile"}, "PROCESSING: NOFILE.PASSource file not found.", false},
      {{"ADIR"}, "PROCESSING: ADIR.PASIOErr of 5 while opening source.", false},
      {{"nodir\\main"}, "PROCESSING: NODIR\\MAIN.PASIOErr of 3 while opening source.", false},
      {{"locked"}, "PROCESSING: LOCKED.PASIOErr of 5 while opening source.", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.progress);
    RunOptions options;
    options.cwd = tree.Path();
    options.args = c.args;
    options.fAsNobody = c.fAsNobody;
    RunResult run = RunProgram(options);
    std::vector<std::string> lines = Lines(run.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), c.progress);
    // The 5 is the settings echo and the 1 the progress line with its message.
    EXPECT_EQ(lines.size(), BannerLines().size() + 5 + 1);  // no usage text, no notice
    EXPECT_EQ(run.out.substr(run.out.size() - 2), "\r\n");
    EXPECT_EQ(run.exitCode, 7);
  }
}

// A console that cannot be written ends the run with the write's error
// number, whatever the run was doing: 101 for a device that takes no more
// (a full disk, a pipe nobody reads any more), 6 for a closed standard
// output (which "PKZIP.EXE not found" shares: that ending shows its message),
// 162 for a device fault (a terminal that hung up). Nothing is left behind.
TEST(RunControl, AConsoleThatCannotBeWrittenEndsWithTheWritesErrorNumber) {
  enum class Console { kDevFull, kBrokenPipe, kClosed, kHungUpTerminal };
  struct Case {
    const char* label;
    Console console;
    int exitCode;
  };
  const Case cases[] = {
      {"a full device", Console::kDevFull, 101},
      {"a pipe whose reader is gone", Console::kBrokenPipe, 101},
      {"a closed standard output", Console::kClosed, 6},
      {"a terminal that hung up", Console::kHungUpTerminal, 162},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A new tree for each case, so that a list file left by one cannot fail the check of the next.
    TempTree tree;
    tree.Write("MAIN.PAS", "USES UTIL;\r\n");
    tree.Write("UTIL.PAS", "");
    RunOptions options;
    options.cwd = tree.Path();
    options.args = {"MAIN"};
    options.env = {"PATH=/nonexistent"};
    int keep = -1;  // the descriptor the test holds for the child's console
    switch (c.console) {
      case Console::kDevFull: options.fStdoutToDevFull = true; break;
      case Console::kBrokenPipe: {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        // The read end must be closed before the child starts. Otherwise its output would fit in
        // the pipe's buffer and no write would fail.
        close(fds[0]);
        keep = fds[1];
        break;
      }
      case Console::kClosed: options.stdoutFd = kClosedStdout; break;
      case Console::kHungUpTerminal: {
        // O_NOCTTY keeps the terminal from becoming the test's own controlling terminal, whose
        // hang-up could signal the test process.
        int master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(grantpt(master), 0);
        // The other side cannot be opened until it is unlocked, and it has to be opened while
        // master is still there to name it.
        ASSERT_EQ(unlockpt(master), 0);
        keep = open(ptsname(master), O_RDWR | O_NOCTTY);
        ASSERT_GE(keep, 0);
        close(master);  // the terminal's other side is gone: writes fail with EIO
        break;
      }
    }
    if (keep >= 0) options.stdoutFd = keep;
    RunResult run = RunProgram(options);
    // The descriptor has to stay open until the run is over, since the child's standard output is
    // made from it.
    if (keep >= 0) close(keep);
    EXPECT_EQ(run.exitCode, c.exitCode);
    // A run that finds no PKZIP.EXE also ends with 6 but keeps its list, so the missing list tells
    // the closed output from that ending.
    EXPECT_FALSE(tree.Exists("TALYPACK.DAT"));
  }
}

TEST(RunControl, AnyByteInParametersAndSourceLines) {
  TempTree tree;
  // Zero is left out here and comes in the source through the four-byte string below, which needs
  // its explicit length because a plain literal would end at its first zero.
  std::string every;
  for (int c = 1; c < 256; ++c) every += static_cast<char>(c);
  tree.Write("\x7f\xe4main.pas", "uses " + every + ";\r\n" + std::string(10000, '\xff') + "\r\n" +
                                     std::string("\0\0{\0", 4) + "\r" + every);
  RunResult run = RunTalypack(tree.Path(), {"\x7f\xe4main\x01", "/l", "--", "\x1b[31m"});
  std::vector<std::string> lines = Lines(run.out);
  ASSERT_GT(lines.size(), 9u);
  // Bytes of value 32 or less split parameters, so the escape byte does too.
  EXPECT_EQ(lines[4], "SOURCE    : \x7f\xe4MAIN.PAS<<<");
  // The blank in front is what remains of the escape byte, so the terminal sequence does not reach
  // the console whole.
  EXPECT_EQ(lines[5], "ZIP parms :  [31m<<<");
  // Letters are upper-cased, but the byte E4 comes out as it went in.
  EXPECT_EQ(lines[8], "ZipName   : \x7f\xe4MAIN<<<");
  EXPECT_EQ(lines[9], "PROCESSING: \x7f\xe4MAIN.PAS");
  EXPECT_EQ(run.exitCode, 0);
}

}  // namespace
}  // namespace e2e
