// The host layer on real directories: the shared machine contract, and what
// only a POSIX host has: arguments turned into a command tail, the PATH view,
// the console descriptor, signals, memory blocks.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix/command_tail.h"
#include "platform/posix/environment_view.h"
#include "platform/posix_world.h"

namespace posix_test {
namespace {

using testing::Contains;
using testing::ElementsAreArray;

using contract::MachineContract;
INSTANTIATE_TEST_SUITE_P(Posix, MachineContract, testing::Values(PosixWorldFactory()),
                         contract::WorldLabel);

std::vector<std::string> Params(dos::Machine& machine) {
  std::vector<std::string> params;
  for (int i = 1; i <= machine.ParamCount(); ++i) params.push_back(machine.ParamStr(i));
  return params;
}

TEST(PosixParameters, ArgumentsAreSplitAsACommandTail) {
  struct Case {
    std::initializer_list<const char*> arguments;
    std::vector<std::string> params;
  } cases[] = {
      {{}, {}},
      {{"main"}, {"main"}},
      {{"main", "/t", "--", "-ex", "-r"}, {"main", "/t", "\"-ex", "-r\""}},
      {{"--", "-ex"}, {"\"-ex\""}},
      {{"main", "--"}, {"main", "\"\""}},
      {{"main", "--", "a", "--", "b"}, {"main", "\"a", "--", "b\""}},
      {{"\"-ex -r\"", "main"}, {"\"-ex", "-r\"", "main"}},  // quotes typed through the shell
      {{"a b", "\tc\n",
        "d\x01"
        "e"},
       {"a", "b", "c", "d", "e"}},
      {{"", " ", "x"}, {"x"}},
      {{"\xA0z"}, {"\xA0z"}},  // bytes above 127 are no separators
  };
  for (const Case& c : cases) {
    PosixWorld world(c.arguments);
    SCOPED_TRACE(testing::PrintToString(c.params));
    EXPECT_EQ(Params(world.Machine()), c.params);
    EXPECT_EQ(world.Machine().ParamStr(0), "talypack");
    EXPECT_EQ(world.Machine().ParamStr(world.Machine().ParamCount() + 1), "");
  }
}

TEST(PosixParameters, ArchiverParametersAreCarriedOnlyWhenDosCanHoldThemWhole) {
  const std::string x232(232, 'x');
  const std::string x233(233, 'x');
  const std::string long200(200, 'n');
  struct Case {
    std::vector<const char*> arguments;
    bool fCarried;
  } cases[] = {
      {{"main", "--", "-ex", "-r"}, true},
      {{"main"}, true},
      {{"main", "--"}, true},
      {{"main", "--", x232.c_str()}, true},
      {{"main", "--", x233.c_str()}, false},
      {{"main", "--", "-ex", "say\"hi"}, false},
      {{"main\"", "--", "-ex"}, true},  // quotes before "--" are the user's own
      {{long200.c_str(), "--", "-ex", long200.c_str()}, false},  // the whole line passes 255
      {{long200.c_str(), "/t", "--", "-ex"}, true},
  };
  for (const Case& c : cases) {
    std::vector<std::string> storage = {"talypack"};
    storage.insert(storage.end(), c.arguments.begin(), c.arguments.end());
    std::vector<char*> argv;
    for (std::string& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);
    SCOPED_TRACE(testing::PrintToString(storage));
    EXPECT_EQ(dos::posix::ArchiverPartCarried(static_cast<int>(storage.size()), argv.data()),
              c.fCarried);
  }
}

TEST(PosixEnvironment, PathIsSeenInDosForm) {
  struct Case {
    const char* host;
    const char* dos;
  } cases[] = {
      {"/bin:/usr/bin", "\\bin;\\usr\\bin"},
      {":/bin", ".;\\bin"},
      {"/bin:", "\\bin;."},
      {"/a::/b", "\\a;.;\\b"},
      {"", "."},
      {"tools/zip", "tools\\zip"},
      {"/a;b:/c", "\\c"},  // DOS would read "\\a;b" as two entries
      {"/a;b", ""},
      {"/c:x;y:", "\\c;."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(dos::posix::DosPathValue(c.host), c.dos);
  }
}

TEST(PosixEnvironment, OnlyPathAndTheUnitFoldersAreChanged) {
  char* oldPath = std::getenv("PATH");
  std::string savedPath = oldPath != nullptr ? oldPath : "";
  setenv("PATH", "/opt/zip:/usr/bin", 1);
  setenv("TALYPACK_DIRS", "../units;lib/inc:x", 1);
  setenv("TALYPACK_TEST_VAR", "a/b:c", 1);
  PosixWorld world;
  std::vector<std::string> environment = world.Machine().Environment();
  setenv("PATH", savedPath.c_str(), 1);
  unsetenv("TALYPACK_DIRS");
  unsetenv("TALYPACK_TEST_VAR");
  EXPECT_THAT(environment, Contains("PATH=\\opt\\zip;\\usr\\bin"));
  EXPECT_THAT(environment, Contains("TALYPACK_DIRS=..\\units;lib\\inc:x"));
  EXPECT_THAT(environment, Contains("TALYPACK_TEST_VAR=a/b:c"));
}

TEST(PosixCurrentDirectory, IsTheWorkingDirectoryWithBackslashes) {
  PosixWorld world;
  std::string path;
  ASSERT_EQ(world.Machine().CurrentDirectory('C', path), dos::kOk);
  std::string expected = world.Root().substr(1);
  for (char& c : expected) c = c == '/' ? '\\' : c;
  EXPECT_EQ(path, expected);
  EXPECT_EQ(world.Machine().CurrentDrive(), 'C');

  ASSERT_EQ(chdir("/"), 0);
  EXPECT_EQ(world.Machine().CurrentDirectory('C', path), dos::kOk);
  EXPECT_EQ(path, "");
  ASSERT_EQ(chdir(world.Root().c_str()), 0);
}

TEST(PosixCurrentDirectory, FailsWhenTheDirectoryWasRemoved) {
  PosixWorld world;
  world.MakeDirectory("gone");
  ASSERT_EQ(chdir("gone"), 0);
  ASSERT_EQ(rmdir((world.Root() + "/gone").c_str()), 0);
  std::string path = "unchanged";
  EXPECT_NE(world.Machine().CurrentDirectory('C', path), dos::kOk);
  ASSERT_EQ(chdir(world.Root().c_str()), 0);
}

// Puts a descriptor in the place of standard output for one scope.
class StdoutRedirect {
 public:
  explicit StdoutRedirect(int fd) : saved_(dup(1)) { dup2(fd, 1); }
  ~StdoutRedirect() {
    dup2(saved_, 1);
    close(saved_);
  }

 private:
  int saved_;
};

// What has reached the reading end within a short wait.
std::string ReadArrived(int fd) {
  std::string arrived;
  struct pollfd ready = {fd, POLLIN, 0};
  char buffer[256];
  while (poll(&ready, 1, 50) > 0) {
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) break;
    arrived.append(buffer, static_cast<std::size_t>(got));
  }
  return arrived;
}

// A pseudo-terminal in raw mode, which passes bytes as they are: the
// console a user types at.
struct Terminal {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  int slave = -1;
  Terminal() {
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    struct termios raw;
    if (slave >= 0 && tcgetattr(slave, &raw) == 0) {
      cfmakeraw(&raw);
      tcsetattr(slave, TCSANOW, &raw);
    }
  }
  ~Terminal() {
    close(slave);
    close(master);
  }
};

// On a terminal each line goes out as it is made. Anything else gets lines
// gathered, sent once the first of them has waited a while, or when the run
// flushes the console (before a child, at its end).
TEST(PosixConsole, LinesAreGatheredUnlessTheConsoleIsATerminal) {
  const std::string kLine = "PROCESSING: MAIN.PAS\r\n";
  const std::string kNext = "PROCESSING: UTIL.PAS not found.\r\n";
  for (bool fTerminal : {true, false}) {
    SCOPED_TRACE(fTerminal ? "terminal" : "pipe");
    Terminal terminal;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    if (fTerminal) {
      ASSERT_GE(terminal.slave, 0);
    }
    int readEnd = fTerminal ? terminal.master : fds[0];
    std::string atOnce, afterAWhile, flushed;
    {
      StdoutRedirect redirect(fTerminal ? terminal.slave : fds[1]);
      PosixWorld world;
      EXPECT_EQ(world.Machine().WriteConsole(kLine), dos::kOk);
      atOnce = ReadArrived(readEnd);
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      EXPECT_EQ(world.Machine().WriteConsole(kNext), dos::kOk);
      afterAWhile = ReadArrived(readEnd);
      EXPECT_EQ(world.Machine().WriteConsole(kLine), dos::kOk);
      EXPECT_EQ(world.Machine().FlushConsole(), dos::kOk);
      flushed = ReadArrived(readEnd);
    }
    close(fds[0]);
    close(fds[1]);
    EXPECT_EQ(atOnce, fTerminal ? kLine : "");
    EXPECT_EQ(atOnce + afterAWhile, kLine + kNext);
    EXPECT_EQ(flushed, kLine);
  }
}

// Reading a plain file never waits, so gathered lines stay gathered through
// it (no write per file); a FIFO may wait for its writer, so they go out
// before it is read.
TEST(PosixConsole, GatheredLinesGoOutBeforeAFifoIsReadNotBeforeAPlainFile) {
  const std::string kLine = "PROCESSING: MAIN.PAS\r\n";
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::string afterPlain, afterFifo;
  {
    StdoutRedirect redirect(fds[1]);
    PosixWorld world;
    world.MakeFile("plain.pas", "x");
    ASSERT_EQ(mkfifo("pipe.pas", 0644), 0);
    dos::Machine& machine = world.Machine();
    auto readWhole = [&machine](const char* name) {
      dos::Handle handle = -1;
      ASSERT_EQ(machine.OpenForRead(name, handle), dos::kOk);
      char buffer[16];
      std::size_t got = 0;
      do {
        ASSERT_EQ(machine.ReadFile(handle, buffer, sizeof buffer, got), dos::kOk);
      } while (got > 0);
      EXPECT_EQ(machine.CloseFile(handle), dos::kOk);
    };
    ASSERT_EQ(machine.WriteConsole(kLine), dos::kOk);
    readWhole("PLAIN.PAS");
    afterPlain = ReadArrived(fds[0]);
    readWhole("PIPE.PAS");  // no writer: empty, once the lines are out
    afterFifo = ReadArrived(fds[0]);
  }
  close(fds[0]);
  close(fds[1]);
  EXPECT_EQ(afterPlain, "");
  EXPECT_EQ(afterFifo, kLine);
}

// Another run in the same directory is another machine on it: while one
// holds the list file, the other's create fails with 5 and changes nothing,
// also after the holder has closed it; once it is erased, it is free.
TEST(PosixListFile, ACreatedFileIsHeldUntilErasedAndNeverWrittenThroughALink) {
  PosixWorld world;
  char name[] = "talypack";
  char* argv[] = {name, nullptr};
  dos::posix::PosixMachine other(1, argv);
  dos::Handle mine = -1;
  dos::Handle theirs = -1;
  ASSERT_EQ(world.Machine().CreateForWrite("TALYPACK.DAT", mine), dos::kOk);
  ASSERT_EQ(world.Machine().WriteFile(mine, "MAIN.PAS\r\n", 10), dos::kOk);
  EXPECT_EQ(other.CreateForWrite("TALYPACK.DAT", theirs), dos::kAccessDenied);
  ASSERT_EQ(world.Machine().CloseFile(mine), dos::kOk);
  EXPECT_EQ(other.CreateForWrite("TALYPACK.DAT", theirs), dos::kAccessDenied);
  EXPECT_EQ(world.ReadBack("TALYPACK.DAT"), "MAIN.PAS\r\n");
  ASSERT_EQ(world.Machine().EraseFile("TALYPACK.DAT"), dos::kOk);
  ASSERT_EQ(other.CreateForWrite("TALYPACK.DAT", theirs), dos::kOk);
  EXPECT_EQ(other.CloseFile(theirs), dos::kOk);
  EXPECT_EQ(other.EraseFile("TALYPACK.DAT"), dos::kOk);

  world.MakeFile("main.pas", "unit Main;");
  world.MakeSymlink("main.pas", "LINK.DAT");
  world.MakeSymlink("nowhere.pas", "DANGLING.DAT");
  ASSERT_EQ(link("main.pas", "HARD.DAT"), 0);
  for (const char* refused : {"LINK.DAT", "DANGLING.DAT", "HARD.DAT"}) {
    SCOPED_TRACE(refused);
    EXPECT_EQ(world.Machine().CreateForWrite(refused, mine), dos::kAccessDenied);
  }
  EXPECT_EQ(world.ReadBack("main.pas"), "unit Main;");
  EXPECT_EQ(world.ReadBack("nowhere.pas"), "<missing>");
}

// The error of a line written to the descriptor as the run's console: told
// by the write or, where the line was gathered, by the flush behind it.
dos::Error ErrorOfALineTo(int fd, bool fClosed = false) {
  StdoutRedirect redirect(fd);
  if (fClosed) close(1);
  PosixWorld world;
  dos::Error error = world.Machine().WriteConsole("x\r\n");
  dos::Error flushed = world.Machine().FlushConsole();
  EXPECT_EQ(world.Machine().WriteConsole("y\r\n"), flushed) << "told again by every later write";
  return error != dos::kOk ? error : flushed;
}

TEST(PosixConsole, FailedWritesGiveTheirErrorNumber) {
  int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);  // nobody reads: a broken pipe, which must not kill the tool
  EXPECT_EQ(ErrorOfALineTo(full), dos::kWriteIncomplete);
  EXPECT_EQ(ErrorOfALineTo(fds[1]), dos::kWriteIncomplete);
  EXPECT_EQ(ErrorOfALineTo(fds[1], true), dos::kInvalidHandle);
  close(full);
  close(fds[1]);
}

// A directory the name lookup has read is listed from what it read, the
// same as from the disk; one whose entries include a link is read again,
// so that a link to a directory counts as one.
TEST(PosixDirectoryListing, ADirectoryReadForLookupsListsAsTheDiskDoes) {
  auto listed = [](dos::Machine& machine, std::string_view directory) {
    std::vector<dos::ListedEntry> entries;
    EXPECT_EQ(machine.ListDirectory(directory, 100, entries), dos::kOk);
    std::vector<std::string> names;
    for (const dos::ListedEntry& entry : entries) {
      names.push_back(entry.name + (entry.fDirectory ? "\\" : ""));
    }
    std::sort(names.begin(), names.end());
    return names;
  };
  for (bool fLink : {false, true}) {
    SCOPED_TRACE(fLink ? "with a link" : "plain entries");
    PosixWorld world;
    world.MakeFile("units/common.pas", "unit Common;");
    world.MakeFile("units/deep/x.inc", "");
    world.MakeFile("main.pas", "");
    if (fLink) world.MakeSymlink("units", "LINKED");
    std::vector<std::string> fromDisk = listed(world.Machine(), "");
    std::vector<std::string> unitsFromDisk = listed(world.Machine(), "UNITS");
    // The lower-case names are found through the listings of both.
    dos::Handle handle = -1;
    ASSERT_EQ(world.Machine().OpenForRead("UNITS\\COMMON.PAS", handle), dos::kOk);
    EXPECT_EQ(world.Machine().CloseFile(handle), dos::kOk);
    EXPECT_EQ(listed(world.Machine(), ""), fromDisk);
    EXPECT_EQ(listed(world.Machine(), "UNITS"), unitsFromDisk);
    EXPECT_THAT(unitsFromDisk, testing::ElementsAre("COMMON.PAS", "DEEP\\"));
    if (fLink) {
      EXPECT_THAT(fromDisk, testing::Contains("LINKED\\"));
    }
  }
}

TEST(PosixMemory, BlocksAreWritableAndTooLargeOnesRefused) {
  PosixWorld world;
  dos::Machine& machine = world.Machine();
  constexpr std::size_t kBig = 1 << 20, kSmall = 4096;
  auto* big = static_cast<char*>(machine.AllocateBlock(kBig));
  auto* small = static_cast<char*>(machine.AllocateBlock(kSmall));
  ASSERT_NE(big, nullptr);
  ASSERT_NE(small, nullptr);
  big[0] = big[kBig - 1] = small[kSmall - 1] = 'x';  // writable to the last byte
  machine.FreeBlock(big, kBig);

  // More than any machine has: refused.
  EXPECT_EQ(machine.AllocateBlock(std::size_t{1} << 62), nullptr);
  machine.FreeBlock(small, kSmall);
  machine.TrimHeap();
}

// What each worker saw of the descriptors: the run's, open before it
// started, and its own, which the run is then shown not to share.
struct DescriptorProbe final : dos::WorkerTask {
  std::size_t MemoryFor(int) const override { return 4096; }
  void Begin(void*, int count) override {
    seen = std::vector<Seen>(static_cast<std::size_t>(count));
  }
  void Serve(int worker) override {
    Seen& mine = seen[static_cast<std::size_t>(worker)];
    mine.fRunsOpen = fcntl(runsFd, F_GETFD) != -1;
    mine.own = open(ownPath.c_str(), O_RDONLY | O_CLOEXEC);
    mine.fDone.store(true);
    while (!fQuit.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    close(mine.own);
  }
  void Quit() override { fQuit.store(true); }

  struct Seen {
    bool fRunsOpen = false;
    int own = -1;
    std::atomic<bool> fDone{false};
  };
  int runsFd = -1;
  std::string ownPath;
  std::vector<Seen> seen;
  std::atomic<bool> fQuit{false};
};

// Each worker has a descriptor table of its own, copied when it started:
// the run's descriptors open then are open there too, and what a worker
// opens is nowhere in the run's table. As many workers as the cores allow,
// less the run's own.
TEST(PosixWorkers, EachWorkerOpensFilesInATableOfItsOwn) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "under a thread checker the workers share the run's table";
#endif
  PosixWorld world;
  world.MakeFile("run.txt", "the run's");
  world.MakeFile("worker.txt", "a worker's");
  DescriptorProbe probe;
  probe.runsFd = open("run.txt", O_RDONLY | O_CLOEXEC);
  probe.ownPath = "worker.txt";
  ASSERT_GE(probe.runsFd, 0);
  int started = world.Machine().StartWorkers(probe);
  cpu_set_t cpus;
  ASSERT_EQ(sched_getaffinity(0, sizeof cpus, &cpus), 0);
  EXPECT_EQ(started, std::min(CPU_COUNT(&cpus) - 1, 16));
  if (started == 0) GTEST_SKIP() << "no workers on one core";
  struct stat workers;
  ASSERT_EQ(stat("worker.txt", &workers), 0);
  for (DescriptorProbe::Seen& seen : probe.seen) {
    while (!seen.fDone.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(seen.fRunsOpen);
    ASSERT_GE(seen.own, 0);
    // The same number in the run's table is closed, or some other file.
    struct stat runs;
    EXPECT_FALSE(fstat(seen.own, &runs) == 0 && runs.st_ino == workers.st_ino);
  }
  world.Machine().StopWorkers();
  close(probe.runsFd);
}

void CountBreak(void* breaksHandled) { ++*static_cast<int*>(breaksHandled); }

bool Ignored(int signal) {
  struct sigaction action;
  sigaction(signal, nullptr, &action);
  return action.sa_handler == SIG_IGN;
}

// Ctrl-C, termination and hang-up are all a break.
TEST(PosixSignals, ABreakReachesTheHandlerAtTheNextServiceCall) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    struct sigaction atStart;
    sigaction(signal, nullptr, &atStart);
    if (atStart.sa_handler == SIG_IGN) continue;  // kept ignored, as for nohup
    PosixWorld world;
    int breaksHandled = 0;
    world.Machine().SetBreakHandler(CountBreak, &breaksHandled);
    raise(signal);
    EXPECT_EQ(breaksHandled, 0) << "the handler must not run inside the signal handler";
    world.Machine().CurrentDrive();
    EXPECT_EQ(breaksHandled, 1);
    world.Machine().CurrentDrive();
    EXPECT_EQ(breaksHandled, 1);
  }
}

TEST(PosixSignals, SwapIgnoresBreakAndQuitWhileAChildRuns) {
  PosixWorld world;
  int breaksHandled = 0;
  world.Machine().SetBreakHandler(CountBreak, &breaksHandled);
  EXPECT_TRUE(Ignored(SIGPIPE));
  EXPECT_FALSE(Ignored(SIGINT));
  world.Machine().SwapHandlers();
  EXPECT_TRUE(Ignored(SIGINT));
  EXPECT_TRUE(Ignored(SIGQUIT));
  raise(SIGINT);
  world.Machine().SwapHandlers();
  EXPECT_FALSE(Ignored(SIGINT));
  EXPECT_FALSE(Ignored(SIGQUIT));
  world.Machine().CurrentDrive();
  EXPECT_EQ(breaksHandled, 0);
}

TEST(PosixSignals, ABreakIgnoredAtStartStaysIgnored) {
  struct sigaction ignore = {}, previous;
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGINT, &ignore, &previous);
  {
    PosixWorld world;
    int breaksHandled = 0;
    world.Machine().SetBreakHandler(CountBreak, &breaksHandled);
    EXPECT_TRUE(Ignored(SIGINT));
    world.Machine().SwapHandlers();
    world.Machine().SwapHandlers();
    EXPECT_TRUE(Ignored(SIGINT));
    raise(SIGINT);
    world.Machine().CurrentDrive();
    EXPECT_EQ(breaksHandled, 0);
  }
  sigaction(SIGINT, &previous, nullptr);
}

}  // namespace
}  // namespace posix_test
