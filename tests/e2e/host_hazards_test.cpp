// The built binary against what today's hosts do to a DOS tool: paths far
// longer than DOS's, a list file that is a link, a collected file or another
// run's, sources that are pipes with pausing writers, termination and
// hang-up signals, a console a child left non-blocking, and archiver
// parameters a DOS command line cannot carry. The README's fault matrix
// names these tests row for row.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace e2e {
namespace {

const std::vector<std::string> kNoPath = {"PATH=/nonexistent"};

// No ending but the archiver's own run may touch an archive from before.
constexpr const char* kOldArchive = "an archive from an earlier run";

// An archiver stand-in that writes its label to RAN.TXT in the working
// directory, copies the list it was given to LIST.TXT and runs the rest.
void WriteLabelledStandIn(const TempTree& tree, const std::string& relative,
                          const std::string& label, const std::string& rest = "") {
  std::string script = "#!/bin/sh\nPATH=/usr/bin:/bin\n";
  script += "echo " + label + " > RAN.TXT\n";
  script += "cp TALYPACK.DAT LIST.TXT\n" + rest + "\n";
  tree.Write(relative, script);
  tree.Chmod(relative, 0755);
}

std::string MessageOfFail(const RunResult& run) {
  std::vector<std::string> lines = Lines(run.out);
  std::size_t notice = NoticeLines().size();
  return lines.size() > notice ? lines[lines.size() - notice - 1] : "";
}

bool HasLine(const RunResult& run, const std::string& line) {
  std::vector<std::string> lines = Lines(run.out);
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

bool IsSymlink(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// --- The archiver on paths of any length ----------------------------------------

TEST(HostHazards, TheArchiverIsFoundWhereItIsOnPathsOfAnyLength) {
  struct Case {
    const char* label;
    // Lays out the tree; returns the working directory (relative) and sets PATH.
    std::function<std::string(const TempTree&, std::string& path)> setUp;
    const char* ran;  // the label of the stand-in that must run, or "" for none
    int exitCode;
  };
  const Case cases[] = {
      {"a working directory whose first 67 characters end at its parent",
       [](const TempTree& tree, std::string& path) {
         // "C:", the tree's path, "\", the parent's name and "\": 67, where
         // DOS cuts a directory (a temporary directory of over 62 characters
         // leaves no room for the parent, and the case proves less).
         int parentLength = 67 - 2 - static_cast<int>(tree.Path().size()) - 2;
         std::string parent(static_cast<std::size_t>(std::max(parentLength, 1)), 'P');
         WriteLabelledStandIn(tree, parent + "/PKZIP.EXE", "parent");
         WriteLabelledStandIn(tree, parent + "/work/PKZIP.EXE", "work");
         path = "/nonexistent";
         return parent + "/work";
       },
       "work", 0},
      {"a working directory longer than a text holds, the archiver on PATH",
       [](const TempTree& tree, std::string& path) {
         std::string deep =
             std::string(120, 'D') + "/" + std::string(120, 'E') + "/" + std::string(40, 'F');
         WriteLabelledStandIn(tree, deep + "/PKZIP.EXE", "deep");
         WriteLabelledStandIn(tree, "bin/PKZIP.EXE", "path");
         path = tree.PathOf("bin");
         return deep;
       },
       "path", 0},
      {"a PATH of 300 characters with the archiver in its last, long entry",
       [](const TempTree& tree, std::string& path) {
         std::string last = "tools/" + std::string(100, 'L') + "/libexec";
         WriteLabelledStandIn(tree, last + "/PKZIP.EXE", "last");
         tree.MakeDirectory("work");
         path.clear();
         for (int i = 0; i < 8; ++i) path += "/nonexistent/" + std::string(20, 'a' + i) + ":";
         path += tree.PathOf(last);
         EXPECT_GT(path.size(), 300u);
         return std::string("work");
       },
       "last", 0},
      {"a PATH directory whose name holds a ';' is never split in two",
       [](const TempTree& tree, std::string& path) {
         WriteLabelledStandIn(tree, "a/PKZIP.EXE", "split");
         WriteLabelledStandIn(tree, "a;b/PKZIP.EXE", "semicolon");
         WriteLabelledStandIn(tree, "good/PKZIP.EXE", "good");
         tree.MakeDirectory("work");
         path = tree.PathOf("a;b") + ":" + tree.PathOf("good");
         return std::string("work");
       },
       "good", 0},
      {"an archiver only in a working directory too long to hold",
       [](const TempTree& tree, std::string& path) {
         std::string deep = std::string(200, 'D') + "/" + std::string(100, 'E');
         WriteLabelledStandIn(tree, deep + "/PKZIP.EXE", "deep");
         path = "/nonexistent";
         return deep;
       },
       "", 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempTree tree;
    std::string path;
    std::string work = c.setUp(tree, path);
    tree.Write(work + "/MAIN.PAS", "USES UTIL;\r\n");
    tree.Write(work + "/UTIL.PAS", "");
    RunResult run = RunTalypack(tree.PathOf(work), {"MAIN"}, {"PATH=" + path});
    EXPECT_EQ(run.exitCode, c.exitCode) << run.out;
    std::string ran = tree.Read(work + "/RAN.TXT");
    EXPECT_EQ(ran, *c.ran ? std::string(c.ran) + "\n" : "<missing>");
    if (*c.ran) {
      EXPECT_EQ(tree.Read(work + "/LIST.TXT"), CrLf({"MAIN.PAS", "UTIL.PAS"}));
    }
  }
}

// --- The list file -------------------------------------------------------------

// A main source using one unit, a stand-in, and files outside the directory.
void WriteListProject(const TempTree& tree) {
  tree.Write("work/MAIN.PAS", "USES UTIL;\r\n");
  tree.Write("work/UTIL.PAS", "{ util }\r\n");
  tree.Write("outside/SECRET.TXT", "not the tool's to write\n");
  tree.Write("work/MAIN.ZIP", kOldArchive);
  WriteLabelledStandIn(tree, "work/PKZIP.EXE", "archiver");
}

TEST(HostHazards, AListFileThatIsALinkIsLeftAsItWasWith5) {
  struct Case {
    const char* label;
    const char* listName;  // as it lies in the directory
    const char* target;    // relative to the tree
    bool fHardLink;
  };
  const Case cases[] = {
      {"a symlink to a source", "TALYPACK.DAT", "work/MAIN.PAS", false},
      {"a symlink out of the directory", "TALYPACK.DAT", "outside/SECRET.TXT", false},
      {"a dangling symlink", "TALYPACK.DAT", "outside/NEW.TXT", false},
      {"a symlink in lower case", "talypack.dat", "work/UTIL.PAS", false},
      {"a hard link to a source", "TALYPACK.DAT", "work/UTIL.PAS", true},
      {"a hard link out of the directory", "TALYPACK.DAT", "outside/SECRET.TXT", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempTree tree;
    WriteListProject(tree);
    std::string link = tree.PathOf(std::string("work/") + c.listName);
    std::string target = tree.PathOf(c.target);
    ASSERT_EQ(
        c.fHardLink ? ::link(target.c_str(), link.c_str()) : symlink(target.c_str(), link.c_str()),
        0);
    std::string targetBefore = tree.Read(c.target);
    RunResult run = RunTalypack(tree.PathOf("work"), {"MAIN"}, kNoPath);
    EXPECT_EQ(run.exitCode, 5) << run.out;
    EXPECT_EQ(MessageOfFail(run), "TALYPACK: IOErr of 5 encountered!");
    EXPECT_EQ(tree.Read(c.target), targetBefore);
    EXPECT_EQ(tree.Read("work/MAIN.PAS"), "USES UTIL;\r\n");
    EXPECT_EQ(tree.Read("work/UTIL.PAS"), "{ util }\r\n");
    EXPECT_TRUE(c.fHardLink || IsSymlink(link)) << "the link stays";
    EXPECT_TRUE(tree.Exists(std::string("work/") + c.listName));
    EXPECT_FALSE(tree.Exists("work/RAN.TXT"));
    EXPECT_EQ(tree.Read("work/MAIN.ZIP"), kOldArchive);
  }
}

TEST(HostHazards, AListFileThatWouldBeACollectedFileIsRefusedWith5) {
  struct Case {
    const char* label;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> files;
    const char* link;  // a listed name made a symlink to TALYPACK.DAT, if any
    const char* kept;  // the collected file, byte for byte afterwards
  };
  const Case cases[] = {
      {"the main source",
       {"TALYPACK.DAT"},
       {{"TALYPACK.DAT", "USES UTIL;\r\n"}},
       nullptr,
       "TALYPACK.DAT"},
      {"the main source in lower case",
       {"talypack.dat"},
       {{"talypack.dat", "USES UTIL;\r\n"}},
       nullptr,
       "talypack.dat"},
      {"an include",
       {"MAIN"},
       {{"TALYPACK.DAT", "{ defs }\r\n"}, {"MAIN.PAS", "{$I TALYPACK.DAT}\r\n"}},
       nullptr,
       "TALYPACK.DAT"},
      {"a special include comment",
       {"MAIN"},
       {{"TALYPACK.DAT", "data\r\n"}, {"MAIN.PAS", "{TALLYPACK INCLUDE: TALYPACK.DAT}\r\n"}},
       nullptr,
       "TALYPACK.DAT"},
      {"an include by another path",
       {"MAIN"},
       {{"TALYPACK.DAT", "{ defs }\r\n"},
        {"SUB/KEEP", ""},
        {"MAIN.PAS", "{$I SUB\\..\\TALYPACK.DAT}\r\n"}},
       nullptr,
       "TALYPACK.DAT"},
      {"a unit that is a symlink to it",
       {"MAIN"},
       {{"TALYPACK.DAT", "unit Linked;\r\n"}, {"MAIN.PAS", "USES LINKED;\r\n"}},
       "LINKED.PAS",
       "TALYPACK.DAT"},
      {"a compiled unit that is a symlink to it",
       {"MAIN", "/T"},
       {{"TALYPACK.DAT", "compiled"}, {"MAIN.PAS", "USES UTIL;\r\n"}},
       "UTIL.TPU",
       "TALYPACK.DAT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempTree tree;
    WriteLabelledStandIn(tree, "PKZIP.EXE", "archiver");
    tree.Write("UTIL.PAS", "");
    tree.Write("MAIN.ZIP", kOldArchive);
    tree.Write("TALYPACK.ZIP", kOldArchive);
    for (const auto& [name, bytes] : c.files) tree.Write(name, bytes);
    if (c.link != nullptr) {
      ASSERT_EQ(symlink("TALYPACK.DAT", tree.PathOf(c.link).c_str()), 0);
    }
    std::string before = tree.Read(c.kept);
    RunResult run = RunTalypack(tree.Path(), c.args, kNoPath);
    EXPECT_EQ(run.exitCode, 5) << run.out;
    EXPECT_EQ(MessageOfFail(run), "TALYPACK: IOErr of 5 encountered!");
    EXPECT_EQ(tree.Read(c.kept), before);
    EXPECT_FALSE(tree.Exists("RAN.TXT"));
    EXPECT_EQ(tree.Read("MAIN.ZIP"), kOldArchive);
    EXPECT_EQ(tree.Read("TALYPACK.ZIP"), kOldArchive);
  }
}

TEST(HostHazards, AListFileLeftByAnEarlierRunIsReplaced) {
  TempTree tree;
  WriteListProject(tree);
  tree.Write("work/TALYPACK.DAT", "OLD.PAS\r\nOLDER.PAS\r\n");
  RunResult run = RunTalypack(tree.PathOf("work"), {"MAIN"}, kNoPath);
  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_EQ(tree.Read("work/LIST.TXT"), CrLf({"MAIN.PAS", "UTIL.PAS"}));
  EXPECT_FALSE(tree.Exists("work/TALYPACK.DAT"));
}

// Two runs started together in one directory, each with a stand-in that
// holds its list until the test lets it go, once one of the runs has
// ended: one has the list file, the other ends with 5 before it writes
// anything, and the first one's archiver sees its own list from start to
// end.
TEST(HostHazards, TwoRunsInOneDirectoryHoldTheListFileOneAtATime) {
  TempTree tree;
  tree.Write("MAIN.PAS", "USES UTIL;\r\n");
  tree.Write("OTHER.PAS", "USES TOOLS;\r\n");
  tree.Write("UTIL.PAS", "");
  tree.Write("TOOLS.PAS", "");
  tree.Write("MAIN.ZIP", kOldArchive);
  tree.Write("OTHER.ZIP", kOldArchive);
  tree.Write("PKZIP.EXE",
             "#!/bin/sh\n"
             "PATH=/usr/bin:/bin\n"
             "cp TALYPACK.DAT \"FIRST-$1.TXT\"\n"
             "i=0; while [ ! -e RELEASE ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i+1)); done\n"
             "cp TALYPACK.DAT \"LATER-$1.TXT\"\n");
  tree.Chmod("PKZIP.EXE", 0755);
  auto main =
      std::async(std::launch::async, [&] { return RunTalypack(tree.Path(), {"MAIN"}, kNoPath); });
  auto other =
      std::async(std::launch::async, [&] { return RunTalypack(tree.Path(), {"OTHER"}, kNoPath); });
  // The run that holds the list waits in its archiver: the other ends first.
  while (main.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready &&
         other.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
  }
  tree.Write("RELEASE", "");
  RunResult mainRun = main.get();
  RunResult otherRun = other.get();
  std::vector<int> codes = {mainRun.exitCode, otherRun.exitCode};
  std::sort(codes.begin(), codes.end());
  ASSERT_EQ(codes, (std::vector<int>{0, 5})) << mainRun.out << otherRun.out;
  bool mainWon = mainRun.exitCode == 0;
  const RunResult& loser = mainWon ? otherRun : mainRun;
  std::string winner = mainWon ? "MAIN" : "OTHER";
  std::string list = mainWon ? CrLf({"MAIN.PAS", "UTIL.PAS"}) : CrLf({"OTHER.PAS", "TOOLS.PAS"});
  EXPECT_EQ(MessageOfFail(loser), "TALYPACK: IOErr of 5 encountered!");
  EXPECT_EQ(tree.Read("FIRST-" + winner + ".TXT"), list);
  EXPECT_EQ(tree.Read("LATER-" + winner + ".TXT"), list);
  std::string loserName = mainWon ? "OTHER" : "MAIN";
  EXPECT_FALSE(tree.Exists("FIRST-" + loserName + ".TXT"));
  EXPECT_EQ(tree.Read(loserName + ".ZIP"), kOldArchive);
  EXPECT_FALSE(tree.Exists("TALYPACK.DAT"));
}

// --- Sources that are pipes ------------------------------------------------------

TEST(HostHazards, PipesAndFifosWithPausingWritersAreReadWhole) {
  const std::string writer = "(printf 'USES FIRST;\\r\\n'; sleep 1; printf 'USES SECOND;\\r\\n')";
  struct Case {
    const char* label;
    std::function<void(const TempTree&)> setUp;
    std::string script;  // run by /bin/sh in the tree; TALYPACK stands for the tool
  };
  const Case cases[] = {
      {"the main source read from standard input",
       [](const TempTree& tree) {
         ASSERT_EQ(symlink("/dev/stdin", tree.PathOf("MAIN.PAS").c_str()), 0);
       },
       writer + " | exec TALYPACK MAIN /L"},
      {"a listed FIFO",
       [](const TempTree& tree) {
         tree.Write("MAIN.PAS", "USES PIPE;\r\n");
         ASSERT_EQ(mkfifo(tree.PathOf("PIPE.PAS").c_str(), 0644), 0);
       },
       // The shell holds the FIFO open for the writer before the tool starts.
       "exec 3<>PIPE.PAS; " + writer + " >&3 & exec TALYPACK MAIN /L 3>&-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempTree tree;
    tree.Write("FIRST.PAS", "");
    tree.Write("SECOND.PAS", "");
    c.setUp(tree);
    std::string script = c.script;
    script.replace(script.find("TALYPACK"), 8, TALYPACK_BINARY);
    RunOptions options;
    options.program = "/bin/sh";
    options.args = {"-c", script};
    options.cwd = tree.Path();
    options.timeoutSeconds = 30;
    RunResult run = RunProgram(options);
    ASSERT_FALSE(run.fTimedOut) << run.out;
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_TRUE(HasLine(run, "PROCESSING: FIRST.PAS")) << run.out;
    EXPECT_TRUE(HasLine(run, "PROCESSING: SECOND.PAS")) << run.out;
    EXPECT_TRUE(HasLine(run, "LOG: ADDING: SECOND.PAS")) << run.out;
  }
}

// --- Termination and hang-up ------------------------------------------------------

// While the archiver runs, termination and hang-up are passed on to it, and
// the run ends with 255 once it has ended, the list file kept. (During the
// scan they are a break like Ctrl-C: Endings.ABreakEndsWith255AndLeavesNoListFile.)
TEST(HostHazards, TerminationAndHangUpAreABreak) {
  // The stand-in records the signal it gets, says that it runs, and waits
  // for nothing but the signal: a read from a FIFO that nobody writes.
  const std::string waiting =
      "trap 'echo TERM > SEEN.TXT; exit 143' TERM\n"
      "trap 'echo HUP > SEEN.TXT; exit 129' HUP\n"
      "mkfifo NEVER.FIFO\n"
      "exec 3<>NEVER.FIFO\n"
      "echo ARCHIVER RUNNING\n"
      "read never <&3\n"
      "echo none > SEEN.TXT";
  for (int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGHUP");
    TempTree tree;
    tree.Write("MAIN.PAS", "USES UTIL;\r\n");
    tree.Write("UTIL.PAS", "");
    WriteLabelledStandIn(tree, "PKZIP.EXE", "archiver", waiting);
    RunOptions options;
    options.cwd = tree.Path();
    options.args = {"MAIN"};
    options.env = kNoPath;
    options.interruptWhenOutputHas = "ARCHIVER RUNNING";
    options.interruptSignal = signal;
    options.timeoutSeconds = 20;
    RunResult run = RunProgram(options);
    ASSERT_FALSE(run.fTimedOut) << run.out;
    EXPECT_EQ(run.exitCode, 255) << run.out;
    // Passed on: the archiver saw it and ended; the tool waited for it.
    EXPECT_EQ(tree.Read("SEEN.TXT"), std::string(signal == SIGTERM ? "TERM" : "HUP") + "\n");
    std::vector<std::string> lines = Lines(run.out);
    ASSERT_FALSE(lines.empty());
    // The stand-in's line ends in LF alone.
    EXPECT_EQ(lines.back(), "ARCHIVER RUNNING\n") << "nothing of the tool's own after it";
    EXPECT_EQ(tree.Read("TALYPACK.DAT"), CrLf({"MAIN.PAS", "UTIL.PAS"}));
  }
}

// --- The console -------------------------------------------------------------------

// The stand-in sets the standard output it shares with the tool non-blocking
// and fills the pipe while nobody reads it; the tool's next line must wait
// for room instead of failing.
TEST(HostHazards, AConsoleLeftNonBlockingByTheArchiverIsStillWrittenWhole) {
  TempTree tree;
  tree.Write("MAIN.PAS", "USES UTIL;\r\n");
  tree.Write("UTIL.PAS", "");
  WriteLabelledStandIn(tree, "PKZIP.EXE", "archiver",
                       "echo FILLING\n"
                       "perl -e 'use Fcntl; my $f = fcntl(STDOUT, F_GETFL, 0);"
                       " fcntl(STDOUT, F_SETFL, $f | O_NONBLOCK); my $b = \"x\" x 4096;"
                       " while (defined syswrite(STDOUT, $b)) {} print STDERR \"full\\n\"'");
  RunOptions options;
  options.cwd = tree.Path();
  options.args = {"MAIN"};
  options.env = kNoPath;
  options.pauseReadingWhenOutputHas = "FILLING";
  options.pauseMilliseconds = 1500;
  RunResult run = RunProgram(options);
  EXPECT_EQ(run.exitCode, 0) << run.out.substr(0, 2000);
  std::vector<std::string> lines = Lines(run.out);
  ASSERT_GE(lines.size(), NoticeLines().size());
  EXPECT_EQ(
      std::vector<std::string>(lines.end() - static_cast<long>(NoticeLines().size()), lines.end()),
      NoticeLines());
  EXPECT_FALSE(tree.Exists("TALYPACK.DAT"));
}

// To a pipe the tool's lines are gathered into larger writes: every one of
// them must be out before the archiver, which shares the console, says
// anything, and the closing lines after it.
TEST(HostHazards, GatheredLinesGoOutBeforeTheArchiverSpeaks) {
  TempTree tree;
  tree.Write("MAIN.PAS", "USES UTIL;\r\n");
  tree.Write("UTIL.PAS", "");
  WriteLabelledStandIn(tree, "PKZIP.EXE", "archiver", "echo ARCHIVER SPEAKS");
  RunResult run = RunTalypack(tree.Path(), {"MAIN"}, kNoPath);
  EXPECT_EQ(run.exitCode, 0) << run.out;
  std::vector<std::string> lines = Lines(run.out);
  auto speaks = std::find(lines.begin(), lines.end(), "ARCHIVER SPEAKS\n");
  ASSERT_NE(speaks, lines.end()) << run.out;
  ASSERT_NE(speaks, lines.begin()) << run.out;
  EXPECT_EQ(*(speaks - 1), "Calling PKZIP") << run.out;
  EXPECT_EQ(std::vector<std::string>(speaks + 1, lines.end()), NoticeLines()) << run.out;
}

// --- Archiver parameters after "--" --------------------------------------------------

TEST(HostHazards, ArchiverParametersThatCannotBeCarriedAreRefusedAsTooMany) {
  std::vector<std::string> many;
  for (int i = 0; i < 30; ++i)
    many.push_back("-param" + std::to_string(100 + i));  // 300 characters
  struct Case {
    const char* label;
    std::vector<std::string> parms;
    int exitCode;
  };
  const Case cases[] = {
      {"300 characters", many, 3},
      {"a parameter holding a double quote", {"-ex", "say\"hi", "-r"}, 3},
      {"232 characters, as many as the archiver's command line holds", {std::string(232, 'x')}, 0},
      {"233 characters", {std::string(233, 'x')}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempTree tree;
    tree.Write("MAIN.PAS", "");
    tree.Write("MAIN.ZIP", kOldArchive);
    tree.Write("PKZIP.EXE",
               "#!/bin/sh\n"
               "printf '%s\\n' \"$@\" > ARGS.TXT\n");
    tree.Chmod("PKZIP.EXE", 0755);
    std::vector<std::string> args = {"MAIN", "--"};
    args.insert(args.end(), c.parms.begin(), c.parms.end());
    RunResult run = RunTalypack(tree.Path(), args, kNoPath);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.out;
    if (c.exitCode == 3) {
      EXPECT_EQ(MessageOfFail(run), "TALYPACK: Too many parameters, s=--!");
      EXPECT_FALSE(tree.Exists("ARGS.TXT"));
      EXPECT_FALSE(tree.Exists("TALYPACK.DAT"));
      EXPECT_EQ(tree.Read("MAIN.ZIP"), kOldArchive);
    } else {
      std::string expected = "MAIN\n@TALYPACK.DAT\n";
      for (const std::string& parm : c.parms) expected += parm + "\n";
      EXPECT_EQ(tree.Read("ARGS.TXT"), expected);
    }
  }
}

}  // namespace
}  // namespace e2e
