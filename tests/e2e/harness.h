// Runs the built binaries on real directories: a fresh temporary tree per
// test, a child process with the arguments, environment and limits a test
// asks for, and its exact standard output bytes, standard error bytes and
// exit code.
#pragma once

#include <sys/types.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/temp_tree.h"

namespace e2e {

using support::TempTree;

inline constexpr int kClosedStdout = -2;

struct RunOptions {
  std::string program;            // defaults to the built talypack
  std::vector<std::string> args;  // argv[1..]
  std::string cwd;                // working directory of the child
  // Variables set (NAME=value) or removed (NAME) on top of this process's.
  std::vector<std::string> env;
  bool fStdoutToDevFull = false;
  std::string stdoutPath;  // standard output into this file (a log), not captured
  // Standard output onto this descriptor of the test, not captured, or
  // closed (kClosedStdout).
  int stdoutFd = -1;
  bool fStderrToStdout = false;                    // standard error into the captured output
  bool fStderrClosed = false;                      // no descriptor 2 at all
  std::optional<unsigned long> fileSizeLimit;      // RLIMIT_FSIZE in bytes
  std::optional<unsigned long> addressSpaceLimit;  // RLIMIT_AS in bytes
  std::optional<unsigned long> dataLimit;          // RLIMIT_DATA in bytes
  bool fAsNobody = false;                          // run as uid/gid 65534 through setpriv
  // Runs on the first this many cores it may run on (all when 0 or more
  // than there are); on one core the tool scans every file itself, without
  // workers ahead of it.
  int cores = 0;
  // Send interruptSignal (SIGINT unless set) to the child once its output
  // holds this text.
  std::string interruptWhenOutputHas;
  int interruptSignal = 0;
  // Stop reading the child's output for a while once it holds this text, so
  // that a pipe it writes to fills up.
  std::string pauseReadingWhenOutputHas;
  int pauseMilliseconds = 0;
  // Stop reading the child's output for good once it holds this text, and
  // once the child waits to write to the full pipe, send interruptSignal:
  // a console that nobody reads.
  std::string stallReadingWhenOutputHas;
  // Standard error a pipe that nobody reads; once the child waits to write
  // to it, interruptSignal is sent. Standard output should then go to a
  // file (stdoutPath), so that the child waits on no other pipe.
  bool fStderrUnread = false;
  int timeoutSeconds = 120;
};

struct RunResult {
  std::string out;    // standard output, byte for byte
  std::string err;    // standard error, kept apart (unless fStderrToStdout)
  int exitCode = -1;  // -1 when a signal ended the child
  int signal = 0;
  bool fTimedOut = false;
  long peakResidentKiB = 0;  // of the child, as the kernel counts it from the fork on
  // With stallReadingWhenOutputHas or fStderrUnread: the child was seen
  // waiting on the full pipe, and how long it took to end after the signal.
  bool fSeenWaitingOnConsole = false;
  long msFromSignalToEnd = -1;
};

// Runs the program. When TALYPACK_WRAPPER is set (e.g. "/usr/bin/valgrind -q
// --error-exitcode=99"), the built talypack runs under that command, except
// under an address-space or data limit; the timeout then grows twentyfold.
RunResult RunProgram(const RunOptions& options);
bool WrapperInUse();

// Runs the built talypack in the directory with the arguments.
RunResult RunTalypack(const std::string& cwd, std::vector<std::string> args,
                      std::vector<std::string> env = {});

// The lines joined, each ended by CR LF.
std::string CrLf(std::initializer_list<std::string_view> lines);
std::string CrLf(const std::vector<std::string>& lines);

// The output split into its CR LF lines (a last unfinished line included).
std::vector<std::string> Lines(std::string_view out);

// The banner and notice lines around every run, for building expected output.
std::vector<std::string> BannerLines();
std::vector<std::string> UsageLines();
std::vector<std::string> NoticeLines();

}  // namespace e2e
