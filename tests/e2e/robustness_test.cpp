// The built binary under bad input and real faults: every ending of the
// exit-code table made to happen for real with the state it leaves behind,
// archiver parameters that would mean something to a shell, names that lead
// to a symlink loop or a FIFO, a huge sparse source, very large trees and
// directories, a list file that cannot be replaced, and a working directory
// that disappears while the tool runs. The README's fault matrix names these
// tests row for row.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace e2e {
namespace {

constexpr const char* kOldArchive = "an archive from an earlier run";

// An archiver stand-in named as the tool looks for it: it saves its
// arguments one per line and the list file it was given, then runs the rest
// of its script (the exit status or the fault a test asks for).
void WriteStandIn(const TempTree& tree, const std::string& rest = "exit 0") {
  tree.Write("PKZIP.EXE",
             "#!/bin/sh\n"
             "PATH=/usr/bin:/bin\n"
             "printf '%s\\n' \"$@\" > ARGS.TXT\n"
             "cp TALYPACK.DAT LIST.TXT\n" +
                 rest + "\n");
  tree.Chmod("PKZIP.EXE", 0755);
}

// A tree with a main source naming one unit, the stand-in and an archive
// from an earlier run, which no ending of the tool may touch.
void WriteProject(const TempTree& tree, const std::string& standIn = "exit 0") {
  tree.Write("MAIN.PAS", "USES CRT, UTIL;\r\n");
  tree.Write("UTIL.PAS", "{ nothing more }\r\n");
  tree.Write("MAIN.ZIP", kOldArchive);
  WriteStandIn(tree, standIn);
}

// Only the tree: the stand-in is found in the working directory.
const std::vector<std::string> kNoPath = {"PATH=/nonexistent"};

std::vector<std::string> ReadLinesLf(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  return lines;
}

std::string LastLine(const RunResult& run) {
  std::vector<std::string> lines = Lines(run.out);
  return lines.empty() ? "" : lines.back();
}

// The line of Fail's message: after the usage text, before the notice.
std::string FailMessage(const RunResult& run) {
  std::vector<std::string> lines = Lines(run.out);
  std::size_t notice = NoticeLines().size();
  return lines.size() > notice ? lines[lines.size() - notice - 1] : "";
}

// --- Every ending, made real --------------------------------------------------

TEST(Endings, ANormalRunHandsTheListToTheArchiverAndErasesIt) {
  TempTree tree;
  WriteProject(tree);
  RunResult run = RunTalypack(tree.Path(), {"MAIN"}, kNoPath);
  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_EQ(tree.Read("LIST.TXT"), CrLf({"MAIN.PAS", "UTIL.PAS"}));
  EXPECT_EQ(ReadLinesLf(tree.Read("ARGS.TXT")),
            (std::vector<std::string>{"MAIN", "@TALYPACK.DAT"}));
  EXPECT_FALSE(tree.Exists("TALYPACK.DAT"));
  EXPECT_EQ(LastLine(run), NoticeLines().back());
}

// The endings before the list file, and a log run (/L), which ends
// normally: nothing is written, nothing is run.
TEST(Endings, EndingsBeforeTheListFileAndALogRunLeaveTheTreeAsItWas) {
  struct Case {
    const char* label;
    std::vector<std::string> args;
    bool fStdoutToDevFull;
    std::optional<unsigned long> addressSpaceLimit;
    int exitCode;
  };
  const Case cases[] = {
    {"log run", {"MAIN", "/L"}, false, std::nullopt, 0},
    {"no parameter", {}, false, std::nullopt, 1},
    {"help", {"MAIN", "/H"}, false, std::nullopt, 1},
    {"open quote", {"MAIN", "\"-ex"}, false, std::nullopt, 2},
    {"slash left over", {"MAIN", "/x"}, false, std::nullopt, 3},
    {"no source name", {"/T"}, false, std::nullopt, 4},
    {"main source missing", {"NOFILE"}, false, std::nullopt, 7},
    {"console cannot be written", {"MAIN"}, true, std::nullopt, 101},
#if !defined(__SANITIZE_ADDRESS__)  // it cannot run under an address-space limit
    {"list outgrows memory", {"BIG"}, false, 64ul << 20, 203},
#endif
  };
  std::string big;
  for (int i = 0; i < 800000;) {
    std::string line = "USES N" + std::to_string(i++);
    for (int k = 0; k < 20 && i < 800000; ++k) line += ", N" + std::to_string(i++);
    big += line + ";\r\n";
  }
  TempTree tree;
  WriteProject(tree);
  tree.Write("BIG.PAS", big);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    RunOptions options;
    options.cwd = tree.Path();
    options.args = c.args;
    options.env = kNoPath;
    options.fStdoutToDevFull = c.fStdoutToDevFull;
    options.addressSpaceLimit = c.addressSpaceLimit;
    RunResult run = RunProgram(options);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.out.substr(0, 3000);
    EXPECT_FALSE(tree.Exists("TALYPACK.DAT"));
    EXPECT_FALSE(tree.Exists("ARGS.TXT"));
    EXPECT_EQ(tree.Read("MAIN.ZIP"), kOldArchive);
  }
}

TEST(Endings, FaultsOfTheListFileAndTheArchiverEndWithTheirCode) {
  struct Case {
    const char* label;
    std::string standIn;  // the stand-in's last line; empty: no stand-in at all
    mode_t standInMode;
    std::optional<unsigned long> fileSizeLimit;
    int exitCode;
    std::string message;  // Fail's message line, or the last line
    bool fListKept;       // TALYPACK.DAT is left behind
    bool fArchiverRan;
  };
  const std::string fullList = CrLf({"MAIN.PAS", "UTIL.PAS"});
  const Case cases[] = {
      {"disk full while the list is written", "exit 0", 0755, 8, 5,
       "TALYPACK: IOErr of 101 encountered!", true, false},
      {"archiver not found", "", 0755, std::nullopt, 6,
       "TALYPACK: PKZIP.EXE not found in directory or path!", true, false},
      {"archiver that cannot be run", "exit 0", 0644, std::nullopt, 5,
       "TALYPACK: IOErr of 5 encountered!", true, false},
      {"archiver that fails", "exit 3", 0755, std::nullopt, 8, NoticeLines().back(), false, true},
      {"archiver that is killed", "kill -KILL $$", 0755, std::nullopt, 8, NoticeLines().back(),
       false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Under valgrind a failed exec of the child is seen only as the child's
    // exit status 127, never as the spawn's error.
    if (c.standInMode == 0644 && WrapperInUse()) continue;
    TempTree tree;
    WriteProject(tree, c.standIn);
    if (c.standIn.empty()) {
      unlink(tree.PathOf("PKZIP.EXE").c_str());
    } else {
      tree.Chmod("PKZIP.EXE", c.standInMode);
    }
    RunOptions options;
    options.cwd = tree.Path();
    options.args = {"MAIN"};
    options.env = kNoPath;
    options.fileSizeLimit = c.fileSizeLimit;
    RunResult run = RunProgram(options);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.out;
    EXPECT_EQ(c.exitCode == 8 ? LastLine(run) : FailMessage(run), c.message) << run.out;
    // After the archiver's run: the empty line, then the notice.
    if (c.exitCode == 8) {
      EXPECT_EQ(FailMessage(run), "") << run.out;
    }
    EXPECT_EQ(tree.Exists("TALYPACK.DAT"), c.fListKept);
    if (c.fListKept) {
      // Cut short by the full disk, else complete.
      std::string kept = tree.Read("TALYPACK.DAT");
      if (c.fileSizeLimit) {
        EXPECT_EQ(kept, fullList.substr(0, *c.fileSizeLimit));
      } else {
        EXPECT_EQ(kept, fullList);
      }
    }
    EXPECT_EQ(tree.Exists("ARGS.TXT"), c.fArchiverRan);
    EXPECT_EQ(tree.Read("MAIN.ZIP"), kOldArchive);
    EXPECT_EQ(tree.Read("MAIN.PAS"), "USES CRT, UTIL;\r\n");
  }
}

// A break ends the run with 255 wherever it comes, with nothing more of the
// tool's own, and leaves no list file: in a long source, in a long chain of
// units, and with a console that nobody reads (a pipe full to the brim),
// during the scan and while the list file is written.
TEST(Endings, ABreakEndsWith255AndLeavesNoListFile) {
  enum class Tree { kLongSource, kUnitChain, kManyListedNames };
  struct Case {
    const char* label;
    int signal;
    Tree tree;
    const char* interruptWhen;  // the signal once the output holds this
    const char* stallWhen;      // or: nobody reads once it holds this, then the signal
    const char* lastLineBegins;
  };
  const Case cases[] = {
      // A progress line is written once its file is scanned: the last line
      // before the scan starts is the echo of the settings.
      {"Ctrl-C during the scan of a long source", SIGINT, Tree::kLongSource, "ZipName   : MAIN<<<",
       nullptr, "PROCESSING: MAIN.PAS"},
      {"SIGTERM during the scan", SIGTERM, Tree::kLongSource, "ZipName   : MAIN<<<", nullptr,
       "PROCESSING: MAIN.PAS"},
      {"SIGHUP during the scan", SIGHUP, Tree::kLongSource, "ZipName   : MAIN<<<", nullptr,
       "PROCESSING: MAIN.PAS"},
      {"Ctrl-C in a chain of 20,000 units", SIGINT, Tree::kUnitChain, "PROCESSING: U100.PAS",
       nullptr, "PROCESSING: U"},
      {"Ctrl-C during the scan, the console full", SIGINT, Tree::kUnitChain, nullptr,
       "PROCESSING: U100.PAS", ""},
      {"SIGTERM while the list is written, the console full", SIGTERM, Tree::kManyListedNames,
       nullptr, "Total Lines read=", ""},
  };
  const int kUnits = 20000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempTree tree;
    switch (c.tree) {
      case Tree::kLongSource: {
        std::string source;
        for (int i = 0; i < 1000000; ++i)
          source += "{ a long source, line " + std::to_string(i) + " }\r\n";
        tree.Write("MAIN.PAS", source);
        break;
      }
      case Tree::kUnitChain:
        // Each unit names the next: a scan long enough to interrupt.
        tree.Write("MAIN.PAS", "USES U0;\r\n");
        for (int i = 0; i < kUnits; ++i) {
          tree.Write("U" + std::to_string(i) + ".PAS", "USES U" + std::to_string(i + 1) + ";\r\n");
        }
        break;
      case Tree::kManyListedNames: {
        // Listed, never scanned: the scan is short, and the listing reports
        // two missing files for each, far more than a pipe holds.
        std::string source;
        for (int line = 0; line < 400; ++line) {
          source += "{TALLYPACK INCLUDE: ";
          for (int k = 0; k < 20; ++k) source += (k ? "," : "") + std::to_string(line * 20 + k);
          source += "}\r\n";
        }
        tree.Write("MAIN.PAS", source);
        break;
      }
    }
    tree.Write("MAIN.ZIP", kOldArchive);
    WriteStandIn(tree);
    RunOptions options;
    options.cwd = tree.Path();
    options.args = {"MAIN"};
    options.env = kNoPath;
    options.interruptSignal = c.signal;
    options.interruptWhenOutputHas = c.interruptWhen ? c.interruptWhen : "";
    options.stallReadingWhenOutputHas = c.stallWhen ? c.stallWhen : "";
    // Far beyond what a break takes to end the run: only a run that waits
    // for its console meets it.
    options.timeoutSeconds = 30;
    RunResult run = RunProgram(options);
    ASSERT_FALSE(run.fTimedOut) << run.out.substr(run.out.size() -
                                                  std::min<std::size_t>(run.out.size(), 2000));
    EXPECT_EQ(run.exitCode, 255) << run.out.substr(0, 2000);
    if (c.stallWhen != nullptr) {
      EXPECT_TRUE(run.fSeenWaitingOnConsole);
      // How long the run took to end, for the record: never a pass mark.
      RecordProperty(std::string("msFromSignalToEnd: ") + c.label,
                     std::to_string(run.msFromSignalToEnd));
    }
    EXPECT_EQ(LastLine(run).rfind(c.lastLineBegins, 0), 0u) << "nothing of its own after it";
    if (c.tree == Tree::kUnitChain) {
      EXPECT_EQ(run.out.find("PROCESSING: U" + std::to_string(kUnits) + ".PAS"), std::string::npos);
    }
    if (c.tree == Tree::kManyListedNames) {
      // The listing had begun, so the list file had been made.
      EXPECT_NE(run.out.find("0 not found."), std::string::npos);
    }
    EXPECT_EQ(run.out.find("Calling PKZIP"), std::string::npos);
    EXPECT_FALSE(tree.Exists("TALYPACK.DAT"));
    EXPECT_FALSE(tree.Exists("ARGS.TXT"));
    EXPECT_EQ(tree.Read("MAIN.ZIP"), kOldArchive);
  }
}

// Standard error is a console as well: with nobody reading it and more
// hints than a pipe holds, one break ends the run while it waits to write
// them, at once, and the list file made by then is erased.
TEST(Endings, ABreakWhileNobodyReadsStandardErrorEndsWith255) {
  TempTree tree;
  // Each unit lies in a folder below, which the hints tell, a line each.
  std::string source;
  for (int i = 0; i < 3000; ++i) {
    std::string unit = "UNIT" + std::to_string(i);
    source += "USES " + unit + ";\r\n";
    tree.Write("SUB/" + unit + ".PAS", "{ }\r\n");
  }
  tree.Write("MAIN.PAS", source);
  tree.Write("MAIN.ZIP", kOldArchive);
  WriteStandIn(tree);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    RunOptions options;
    options.cwd = tree.Path();
    options.args = {"MAIN"};
    options.env = kNoPath;
    options.stdoutPath = tree.PathOf("OUT.LOG");
    options.fStderrUnread = true;
    options.interruptSignal = signal;
    // Far beyond what a break takes to end the run: only a run that waits
    // for standard error meets it.
    options.timeoutSeconds = 30;
    RunResult run = RunProgram(options);
    ASSERT_TRUE(run.fSeenWaitingOnConsole);
    ASSERT_FALSE(run.fTimedOut);
    EXPECT_EQ(run.exitCode, 255);
    RecordProperty(std::string("msFromSignalToEnd: ") + strsignal(signal),
                   std::to_string(run.msFromSignalToEnd));
    // The hints come once every entry is told: after the last one, nothing.
    std::vector<std::string> out = Lines(tree.Read("OUT.LOG"));
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back(), "UNIT2999.TPU not found.");
    EXPECT_FALSE(tree.Exists("TALYPACK.DAT"));
    EXPECT_FALSE(tree.Exists("ARGS.TXT"));
    EXPECT_EQ(tree.Read("MAIN.ZIP"), kOldArchive);
  }
}

// A console that fails once the list file exists (a log on a disk that
// fills) ends the run with the write's error number and erases the list
// file, as long as the archiver has not been given it; a console that fails
// after the archiver's run leaves the list erased by that run.
TEST(Endings, AConsoleThatFailsAfterTheListFileIsMadeErasesIt) {
  TempTree tree;
  WriteProject(tree);
  // The whole console of a normal run, to say where each case's disk fills.
  const std::string whole = RunTalypack(tree.Path(), {"MAIN"}, kNoPath).out;
  ASSERT_NE(whole.find("Calling PKZIP"), std::string::npos) << whole;
  unlink(tree.PathOf("ARGS.TXT").c_str());
  unlink(tree.PathOf("LIST.TXT").c_str());
  auto through = [&](const std::string& line) { return whole.find(line) + line.size(); };
  struct Case {
    const char* label;
    std::size_t room;  // the bytes of the log before the disk is full
    bool fWithArchiver;
    bool fArchiverRan;
  };
  const Case cases[] = {
      {"at the first listed name", through("Total Lines read=2\r\n"), true, false},
      {"at the second listed name", through("ADDING: MAIN.PAS\r\n"), true, false},
      {"at the line before the archiver", through("ADDING: UTIL.PAS\r\n") + 3, true, false},
      {"after the archiver's run", through("Calling PKZIP\r\n"), true, true},
      // The last case: the archiver goes.
      {"in the message of a missing archiver", through("Calling PKZIP\r\n") + 200, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    if (!c.fWithArchiver) unlink(tree.PathOf("PKZIP.EXE").c_str());
    RunOptions options;
    options.cwd = tree.Path();
    options.args = {"MAIN"};
    options.env = kNoPath;
    options.stdoutPath = tree.PathOf("LOG.TXT");
    options.fileSizeLimit = c.room;
    RunResult run = RunProgram(options);
    EXPECT_EQ(run.exitCode, 101);
    std::string log = tree.Read("LOG.TXT");
    EXPECT_EQ(log.size(), c.room);
    if (c.fWithArchiver) {
      EXPECT_EQ(log, whole.substr(0, c.room));
    }
    EXPECT_FALSE(tree.Exists("TALYPACK.DAT"));
    EXPECT_EQ(tree.Exists("ARGS.TXT"), c.fArchiverRan);
    if (c.fArchiverRan) {
      EXPECT_EQ(tree.Read("LIST.TXT"), CrLf({"MAIN.PAS", "UTIL.PAS"}));
    }
    EXPECT_EQ(tree.Read("MAIN.ZIP"), kOldArchive);
    unlink(tree.PathOf("ARGS.TXT").c_str());
    unlink(tree.PathOf("LIST.TXT").c_str());
  }
}

// --- Outside input that must stay inert ---------------------------------------

TEST(Robustness, ShellMetacharactersReachTheArchiverAsLiteralArguments) {
  TempTree tree;
  WriteProject(tree);
  const std::vector<std::string> parms = {";touch${IFS}SEMI",
                                          "$(touch${IFS}SUBST)",
                                          "`touch${IFS}TICK`",
                                          ">REDIRECTED",
                                          "*",
                                          "|cat",
                                          "&&",
                                          "'\\"};
  std::vector<std::string> args = {"MAIN", "--"};
  args.insert(args.end(), parms.begin(), parms.end());
  RunResult run = RunTalypack(tree.Path(), args, kNoPath);
  EXPECT_EQ(run.exitCode, 0) << run.out;
  std::vector<std::string> expected = {"MAIN", "@TALYPACK.DAT"};
  expected.insert(expected.end(), parms.begin(), parms.end());
  EXPECT_EQ(ReadLinesLf(tree.Read("ARGS.TXT")), expected);
  for (const char* made : {"SEMI", "SUBST", "TICK", "REDIRECTED", "${IFS}SEMI"}) {
    EXPECT_FALSE(tree.Exists(made)) << made;
  }
}

// --- Names that lead nowhere sound ---------------------------------------------

TEST(Robustness, ASymlinkLoopInAListedNameIsReportedWith3) {
  TempTree tree;
  tree.Write("MAIN.PAS", "USES LOOP, NEXT;\r\n");
  ASSERT_EQ(symlink("LOOP.PAS", tree.PathOf("LOOP.PAS").c_str()), 0);
  tree.Write("NEXT.PAS", "");
  RunResult run = RunTalypack(tree.Path(), {"MAIN", "/L"}, kNoPath);
  EXPECT_EQ(run.exitCode, 0) << run.out;
  std::vector<std::string> lines = Lines(run.out);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "PROCESSING: LOOP.PAS IOErr=3"), lines.end())
      << run.out;
  EXPECT_NE(std::find(lines.begin(), lines.end(), "PROCESSING: NEXT.PAS"), lines.end()) << run.out;
}

TEST(Robustness, AListedFifoDoesNotHangTheRun) {
  TempTree tree;
  tree.Write("MAIN.PAS", "USES PIPE, NEXT;\r\n");
  ASSERT_EQ(mkfifo(tree.PathOf("PIPE.PAS").c_str(), 0644), 0);
  tree.Write("NEXT.PAS", "");
  RunOptions options;
  options.cwd = tree.Path();
  options.args = {"MAIN", "/L"};
  options.timeoutSeconds = 20;
  RunResult run = RunProgram(options);
  ASSERT_FALSE(run.fTimedOut) << run.out;
  EXPECT_EQ(run.exitCode, 0) << run.out;
  std::vector<std::string> lines = Lines(run.out);
  // With no writer the FIFO reads as an empty file.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "PROCESSING: PIPE.PAS"), lines.end()) << run.out;
  EXPECT_NE(std::find(lines.begin(), lines.end(), "PROCESSING: NEXT.PAS"), lines.end()) << run.out;
}

// A name that leads to a character or block device is no source: it is
// never read (/dev/zero would be read forever) and never listed, but
// reported as not found, as the main source and as a listed unit alike.
TEST(Robustness, DevicesAreNeitherReadNorListed) {
  TempTree tree;
  // A block device where the machine has one (as root, a loop device).
  struct stat info;
  const bool fBlock = stat("/dev/loop0", &info) == 0 && S_ISBLK(info.st_mode);
  tree.Write("MAIN.PAS",
             fBlock ? "USES ZERO, NULLDEV, BLOCK, NEXT;\r\n" : "USES ZERO, NULLDEV, NEXT;\r\n");
  ASSERT_EQ(symlink("/dev/zero", tree.PathOf("ZERO.PAS").c_str()), 0);
  ASSERT_EQ(symlink("/dev/null", tree.PathOf("NULLDEV.PAS").c_str()), 0);
  ASSERT_EQ(symlink("/dev/loop0", tree.PathOf("BLOCK.PAS").c_str()), 0);
  tree.Write("NEXT.PAS", "");
  ASSERT_EQ(symlink("/dev/zero", tree.PathOf("DEVMAIN.PAS").c_str()), 0);
  RunOptions options;
  options.cwd = tree.Path();
  options.args = {"MAIN", "/L"};
  options.timeoutSeconds = 20;
  RunResult run = RunProgram(options);
  ASSERT_FALSE(run.fTimedOut) << run.out.substr(0, 2000);
  EXPECT_EQ(run.exitCode, 0) << run.out;
  std::vector<std::string> lines = Lines(run.out);
  std::vector<std::string> devices = {"ZERO.PAS", "NULLDEV.PAS"};
  if (fBlock) devices.push_back("BLOCK.PAS");
  for (const std::string& device : devices) {
    SCOPED_TRACE(device);
    for (const std::string& line :
         {"PROCESSING: " + device + " not found.", device + " not found."}) {
      EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line << "\n"
                                                                          << run.out;
    }
    EXPECT_EQ(run.out.find("ADDING: " + device), std::string::npos) << run.out;
  }
  EXPECT_NE(std::find(lines.begin(), lines.end(), "LOG: ADDING: NEXT.PAS"), lines.end()) << run.out;

  options.args = {"DEVMAIN", "/L"};
  run = RunProgram(options);
  ASSERT_FALSE(run.fTimedOut) << run.out.substr(0, 2000);
  EXPECT_EQ(run.exitCode, 7) << run.out;
  EXPECT_EQ(LastLine(run), "PROCESSING: DEVMAIN.PASSource file not found.") << run.out;
}

// --- Size -----------------------------------------------------------------------

// 2 GiB of zero bytes between a first and a last line: the tool reads all of
// it (it finds the include on the last line) within a small address space.
TEST(Robustness, ATwoGibibyteSparseSourceIsReadInConstantMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer cannot run under an address-space limit";
#endif
  constexpr off_t kHole = off_t{2} << 30;
  TempTree tree;
  tree.Write("MAIN.PAS", "USES FIRST;\r\n");
  int fd = open(tree.PathOf("MAIN.PAS").c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  const std::string last = "\r\n{$I LAST.INC}\r\n";
  ASSERT_EQ(pwrite(fd, last.data(), last.size(), kHole), static_cast<ssize_t>(last.size()));
  close(fd);
  RunOptions options;
  options.cwd = tree.Path();
  options.args = {"MAIN", "/L"};
  options.addressSpaceLimit = 64ul << 20;
  options.timeoutSeconds = 300;
  RunResult run = RunProgram(options);
  EXPECT_EQ(run.exitCode, 0) << run.out;
  std::vector<std::string> lines = Lines(run.out);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "PROCESSING: LAST.INC not found."), lines.end())
      << run.out;
  // The first line, the zeros up to the CR (one cut line), the include line.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Total Lines read=3"), lines.end()) << run.out;
}

// Uses clauses naming the units, 12 to a clause so that no line passes the
// 255 characters a line is cut at.
std::string UsesClauses(const std::vector<std::string>& names) {
  std::string source;
  for (std::size_t i = 0; i < names.size(); i += 12) {
    source += "USES " + names[i];
    for (std::size_t k = i + 1; k < std::min(names.size(), i + 12); ++k) source += ", " + names[k];
    source += ";\r\n";
  }
  return source;
}

// Under a checker (valgrind) a tree of a tenth the size, which goes the same
// ways through the list's arena, its index and the directory listings in
// seconds instead of minutes; the plain and the sanitized builds take the
// whole tree.
TEST(Robustness, ATreeOf200000ListedFilesIsArchivedWhole) {
  const int kDirectories = WrapperInUse() ? 20 : 200;
  constexpr int kPerDirectory = 1000;
  TempTree tree;
  std::vector<std::string> names;
  for (int d = 0; d < kDirectories; ++d) {
    std::string dir = "D" + std::to_string(d);
    tree.MakeDirectory(dir);
    for (int f = 0; f < kPerDirectory; ++f) {
      std::string name = "F" + std::to_string(f);
      int fd = creat(tree.PathOf(dir + "/" + name + ".PAS").c_str(), 0644);
      ASSERT_GE(fd, 0);
      close(fd);
      names.push_back(dir + "\\" + name);
    }
  }
  tree.Write("MAIN.PAS", UsesClauses(names));
  WriteStandIn(tree, "wc -l < TALYPACK.DAT > COUNT.TXT");
  RunOptions options;
  options.cwd = tree.Path();
  options.args = {"MAIN"};
  options.env = kNoPath;
  options.timeoutSeconds = 300;
  RunResult run = RunProgram(options);
  EXPECT_EQ(run.exitCode, 0) << run.out.substr(run.out.size() > 3000 ? run.out.size() - 3000 : 0);
  EXPECT_EQ(std::stoi(tree.Read("COUNT.TXT")), 1 + kDirectories * kPerDirectory);
  EXPECT_EQ(run.out.find("not found"), std::string::npos);
  EXPECT_FALSE(tree.Exists("TALYPACK.DAT"));
}

TEST(Robustness, ADirectoryOf100000EntriesIsSearchedWithoutRegardToCase) {
  constexpr int kEntries = 100000;
  TempTree tree;
  tree.MakeDirectory("Lib");
  std::vector<std::string> names;
  for (int i = 0; i < kEntries; ++i) {
    // Lower case on disk, upper case in the source; DOS names of 8.3.
    std::string name = "u" + std::to_string(i);
    int fd = creat(tree.PathOf("Lib/" + name + ".pas").c_str(), 0644);
    ASSERT_GE(fd, 0);
    close(fd);
    if (i % 10 == 0) names.push_back("LIB\\U" + std::to_string(i));
  }
  tree.Write("MAIN.PAS", UsesClauses(names));
  RunOptions options;
  options.cwd = tree.Path();
  options.args = {"MAIN", "/L"};
  options.timeoutSeconds = 300;
  RunResult run = RunProgram(options);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out.find("not found"), std::string::npos);
  std::vector<std::string> lines = Lines(run.out);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "PROCESSING: LIB\\U99990.PAS"), lines.end());
  EXPECT_EQ(
      std::count_if(lines.begin(), lines.end(),
                    [](const std::string& line) { return line.rfind("PROCESSING: ", 0) == 0; }),
      1 + kEntries / 10);
}

// --- The list file and the working directory ----------------------------------

TEST(Robustness, AReadOnlyListFileFromBeforeIsLeftAsItWasWith5) {
  TempTree tree;
  WriteProject(tree);
  tree.Write("TALYPACK.DAT", "OLD.PAS\r\n");
  tree.Chmod("TALYPACK.DAT", 0444);
  RunOptions options;
  options.cwd = tree.Path();
  options.args = {"MAIN"};
  options.env = kNoPath;
  options.fAsNobody = true;  // root may write any file
  RunResult run = RunProgram(options);
  EXPECT_EQ(run.exitCode, 5) << run.out;
  EXPECT_EQ(FailMessage(run), "TALYPACK: IOErr of 5 encountered!");
  EXPECT_EQ(tree.Read("TALYPACK.DAT"), "OLD.PAS\r\n");
  EXPECT_FALSE(tree.Exists("ARGS.TXT"));
  EXPECT_EQ(tree.Read("MAIN.ZIP"), kOldArchive);
}

// The archiver removes the working directory: the list file is gone with it,
// and erasing it fails, which the run reports instead of calling it done.
TEST(Robustness, AWorkingDirectoryRemovedUnderTheToolEndsWith5) {
  TempTree tree;
  tree.MakeDirectory("work");
  tree.Write("work/MAIN.PAS", "USES UTIL;\r\n");
  tree.Write("work/UTIL.PAS", "");
  tree.Write("saved/.keep", "");
  tree.Write("work/PKZIP.EXE",
             "#!/bin/sh\n"
             "PATH=/usr/bin:/bin\n"
             "cp TALYPACK.DAT ../saved/LIST.TXT\n"
             "cd .. && rm -rf work\n");
  tree.Chmod("work/PKZIP.EXE", 0755);
  RunResult run = RunTalypack(tree.PathOf("work"), {"MAIN"}, kNoPath);
  EXPECT_EQ(run.exitCode, 5) << run.out;
  EXPECT_EQ(FailMessage(run).rfind("TALYPACK: IOErr of ", 0), 0u) << run.out;
  EXPECT_EQ(tree.Read("saved/LIST.TXT"), CrLf({"MAIN.PAS", "UTIL.PAS"}));
}

}  // namespace
}  // namespace e2e
