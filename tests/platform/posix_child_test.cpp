// Child programs run by the host layer: the tail split into arguments with
// no shell in between, the exit status, and why a program cannot start.
#include <gmock/gmock.h>
#include <signal.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "platform/posix_world.h"

namespace posix_test {
namespace {

// Saves its arguments one per line and its own name, then ends with the
// code in the file "code" when there is one.
constexpr const char* kRecorder =
    "#!/bin/sh\n"
    "printf '%s\\n' \"$0\" > argv0.out\n"
    "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > args.out\n"
    "exit $(cat code 2>/dev/null || echo 0)\n";

TEST(PosixChild, TheTailArrivesAsArgumentsWithNoShellBetween) {
  PosixWorld world;
  world.MakeExecutable("tools/PkZip.exe", kRecorder);
  // The tail is full of shell syntax, which must arrive as plain text split at blanks and tabs
  // only: $(touch x) becomes the two arguments $(touch and x), and a&&b|c stays whole.
  std::string tail = "MAIN @TALYPACK.DAT \t -ex ; $(touch x) `id` > out.txt * 'q' \"z\" a&&b|c";
  int status = -5;
  ASSERT_EQ(world.Machine().Execute("TOOLS\\PKZIP.EXE", tail, status), dos::kOk);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(world.ReadBack("args.out"),
            "[MAIN]\n[@TALYPACK.DAT]\n[-ex]\n[;]\n[$(touch]\n[x)]\n[`id`]\n[>]\n[out.txt]\n[*]\n"
            "['q']\n[\"z\"]\n[a&&b|c]\n");
  // The program sees its name in the disk's spelling, not in the upper case it was asked for.
  EXPECT_EQ(world.ReadBack("argv0.out"), "tools/PkZip.exe\n");
  // A shell would have created out.txt by the redirection and x by the touch.
  EXPECT_EQ(world.ReadBack("out.txt"), "<missing>");
  EXPECT_EQ(world.ReadBack("x"), "<missing>");
}

TEST(PosixChild, ALongTailIsNotCut) {
  PosixWorld world;
  world.MakeExecutable("pkzip.exe", kRecorder);
  // The tail comes to 219 characters, well over the 126 that fit in a DOS command line.
  std::string parms(200, 'p');
  int status = -5;
  // Started by its full name, so the recorder's own name comes out as an absolute host path, where
  // a relative name gave a relative one.
  ASSERT_EQ(world.Machine().Execute("C:" + DosPathOf(world.Root()) + "\\PKZIP.EXE",
                                    "MAIN @TALYPACK.DAT " + parms, status),
            dos::kOk);
  EXPECT_EQ(world.ReadBack("args.out"), "[MAIN]\n[@TALYPACK.DAT]\n[" + parms + "]\n");
  EXPECT_EQ(world.ReadBack("argv0.out"), world.Root() + "/pkzip.exe\n");
}

TEST(PosixChild, TheExitStatusIsReported) {
  PosixWorld world;
  world.MakeExecutable("pkzip.exe", kRecorder);
  world.MakeExecutable("killed.exe", "#!/bin/sh\nkill -KILL $$\n");
  int status = -5;
  // The recorder reads this file from its current directory, so the same program can end with
  // another status in each run.
  world.MakeFile("code", "42\n");
  ASSERT_EQ(world.Machine().Execute("PKZIP.EXE", "", status), dos::kOk);
  EXPECT_EQ(status, 42);
  // An empty tail gives no argument at all; a single empty one would have been recorded as [].
  EXPECT_EQ(world.ReadBack("args.out"), "");
  world.MakeFile("code", "255\n");
  ASSERT_EQ(world.Machine().Execute("PKZIP.EXE", "", status), dos::kOk);
  // The highest exit status must stay distinct from a child ended by a signal.
  EXPECT_EQ(status, 255);
  ASSERT_EQ(world.Machine().Execute("KILLED.EXE", "", status), dos::kOk);
  EXPECT_EQ(status, dos::kKilled);
}

TEST(PosixChild, AProgramThatCannotStartGivesItsErrorNumber) {
  PosixWorld world;
  world.MakeFile("norun.exe", "#!/bin/sh\nexit 0\n");  // no run bit: even root may not run it
  world.MakeExecutable("noshebang.exe", "echo started > started.out\n");
  // The literal is split because E is a hex digit and would otherwise be read as part of \x7F. The
  // 15 bytes are the 14 written out and the closing zero.
  world.MakeExecutable("binary.exe", std::string("\x7F"
                                                 "ELF\x01\x01\x01garbage",
                                                 15));
  world.MakeDirectory("dir.exe");
  struct Case {
    const char* program;
    dos::Error error;
  } cases[] = {
      {"MISSING.EXE", dos::kFileNotFound},    {"NODIR\\PKZIP.EXE", dos::kPathNotFound},
      {"NORUN.EXE", dos::kAccessDenied},      {"DIR.EXE", dos::kAccessDenied},
      {"NOSHEBANG.EXE", dos::kInvalidFormat}, {"BINARY.EXE", dos::kInvalidFormat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    int status = -5;
    EXPECT_EQ(world.Machine().Execute(c.program, "A B", status), c.error);
  }
  EXPECT_EQ(world.ReadBack("started.out"), "<missing>") << "a script without #! went to a shell";
}

// The signals a process ignores, from its status in /proc.
unsigned long long IgnoredMask(const std::string& status) {
  std::istringstream lines(status);
  std::string line;
  while (std::getline(lines, line)) {
    // Skips the seven characters of "SigIgn:"; strtoull passes over the blank that follows and
    // reads the mask as hex.
    if (line.rfind("SigIgn:", 0) == 0) return std::strtoull(line.c_str() + 7, nullptr, 16);
  }
  // All bits set means that no such line was found, which the caller checks before it looks at
  // single signals.
  return ~0ull;
}

// With a null new action, sigaction only reports the handling in force and changes nothing.
bool IgnoredBefore(int signal) {
  struct sigaction action;
  sigaction(signal, nullptr, &action);
  return action.sa_handler == SIG_IGN;
}

TEST(PosixChild, TheChildGetsTheSignalHandlingOfTheToolsStart) {
  const int signals[] = {SIGINT, SIGQUIT, SIGPIPE, SIGXFSZ};
  bool ignoredAtStart[4];
  // Recorded before the world exists, so that nothing its machine does to the signals can colour
  // the expected values.
  for (int i = 0; i < 4; ++i) ignoredAtStart[i] = IgnoredBefore(signals[i]);

  PosixWorld world;
  // Ignored signals stay ignored across exec, so the status of cat shows what the child was
  // started with.
  world.MakeExecutable("status.exe", "#!/bin/sh\nexec cat /proc/self/status > status.out\n");
  world.Machine().SwapHandlers();  // as the run does around its child
  int status = -5;
  ASSERT_EQ(world.Machine().Execute("STATUS.EXE", "", status), dos::kOk);
  world.Machine().SwapHandlers();
  ASSERT_EQ(status, 0);
  unsigned long long ignored = IgnoredMask(world.ReadBack("status.out"));
  ASSERT_NE(ignored, ~0ull);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(strsignal(signals[i]));
    // Signal n is bit n - 1 of the mask: SIGINT, number 2, is bit 1. A signal ignored at the start
    // must still be ignored in the child, and the others must not be.
    EXPECT_EQ((ignored >> (signals[i] - 1)) & 1, ignoredAtStart[i] ? 1u : 0u);
  }
}

}  // namespace
}  // namespace posix_test
