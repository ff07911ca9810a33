#include "e2e/harness.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

extern char** environ;

namespace e2e {

namespace fs = std::filesystem;

namespace {

std::vector<std::string> ChildEnvironment(const std::vector<std::string>& changes) {
  std::map<std::string, std::string> vars;
  std::vector<std::string> order;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string text = *entry;
    std::string name = text.substr(0, text.find('='));
    if (!vars.count(name)) order.push_back(name);
    vars[name] = text;
  }
  for (const std::string& change : changes) {
    std::size_t eq = change.find('=');
    std::string name = change.substr(0, eq);
    if (eq == std::string::npos) {
      vars.erase(name);
      continue;
    }
    if (!vars.count(name)) order.push_back(name);
    vars[name] = change;
  }
  std::vector<std::string> result;
  for (const std::string& name : order) {
    if (vars.count(name)) result.push_back(vars[name]);
  }
  return result;
}

// A checker the tool runs under, from TALYPACK_WRAPPER, split at blanks.
std::vector<std::string> WrapperWords() {
  std::vector<std::string> words;
  const char* wrapper = std::getenv("TALYPACK_WRAPPER");
  std::istringstream in(wrapper == nullptr ? "" : wrapper);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

bool MemoryLimited(const RunOptions& options) {
  return options.addressSpaceLimit.has_value() || options.dataLimit.has_value();
}

// The program's words and environment, made before the fork: between the
// fork and the exec the child may not allocate, since another thread of
// this process may have held the allocator's lock at the fork (the address
// checker's allocator then never lets the child go on).
struct ChildCommand {
  std::vector<std::string> words;
  std::vector<std::string> env;
  std::vector<char*> argp;
  std::vector<char*> envp;
  bool fUnderChecker = false;  // run under the checker of TALYPACK_WRAPPER
};

ChildCommand CommandFor(const RunOptions& options, std::vector<std::string> env) {
  ChildCommand command;
  if (options.fAsNobody) {
    command.words = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
  }
  // A checker such as valgrind cannot start under an address-space or data
  // limit: such a run goes without it.
  if (options.program.empty() && !MemoryLimited(options)) {
    std::vector<std::string> wrapper = WrapperWords();
    command.words.insert(command.words.end(), wrapper.begin(), wrapper.end());
    command.fUnderChecker = !wrapper.empty();
  }
  command.words.push_back(options.program.empty() ? TALYPACK_BINARY : options.program);
  command.words.insert(command.words.end(), options.args.begin(), options.args.end());
  command.env = std::move(env);
  for (std::string& word : command.words) command.argp.push_back(word.data());
  command.argp.push_back(nullptr);
  for (std::string& var : command.env) command.envp.push_back(var.data());
  command.envp.push_back(nullptr);
  return command;
}

[[noreturn]] void ExecChild(const RunOptions& options, ChildCommand& command, int outFd,
                            int errFd) {
  // The child starts as from an interactive shell, whatever this process
  // inherited: a test runner started in the background has SIGINT ignored,
  // and the tools keep an ignored SIGINT ignored. A file-size limit kills
  // by SIGXFSZ unless the program itself ignores it.
  for (int signalNumber : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ}) {
    signal(signalNumber, SIG_DFL);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (options.fStdoutToDevFull) {
    int full = open("/dev/full", O_WRONLY);
    dup2(full, 1);
  } else if (options.stdoutFd == kClosedStdout) {
    // Closed below, once standard input no longer takes the lowest number.
  } else if (options.stdoutFd >= 0) {
    dup2(options.stdoutFd, 1);
  } else if (!options.stdoutPath.empty()) {
    int log = open(options.stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(log, 1);
  } else {
    dup2(outFd, 1);
  }
  dup2(options.fStderrToStdout ? outFd : errFd, 2);
  if (options.fStderrClosed) close(2);
  int null = open("/dev/null", O_RDONLY);
  dup2(null, 0);
  if (null > 2) close(null);
  if (options.stdoutFd == kClosedStdout) close(1);
  if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
  if (options.fileSizeLimit) {
    // A checker writes files of its own as it starts, before the program
    // under it can say how it takes the limit.
    if (command.fUnderChecker) signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {*options.fileSizeLimit, *options.fileSizeLimit};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  cpu_set_t cpus;
  if (options.cores > 0 && sched_getaffinity(0, sizeof cpus, &cpus) == 0) {
    cpu_set_t chosen;
    CPU_ZERO(&chosen);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < options.cores; ++cpu) {
      if (!CPU_ISSET(cpu, &cpus)) continue;
      CPU_SET(cpu, &chosen);
      ++taken;
    }
    sched_setaffinity(0, sizeof chosen, &chosen);
  }
  if (options.addressSpaceLimit) {
    struct rlimit limit = {*options.addressSpaceLimit, *options.addressSpaceLimit};
    setrlimit(RLIMIT_AS, &limit);
  }
  if (options.dataLimit) {
    struct rlimit limit = {*options.dataLimit, *options.dataLimit};
    setrlimit(RLIMIT_DATA, &limit);
  }
  execve(command.argp[0], command.argp.data(), command.envp.data());
  _exit(127);
}

// Yes while the child's main thread waits in a write to a full pipe.
bool WaitsOnAFullPipe(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/wchan");
  std::string where;
  std::getline(in, where);
  // "pipe_write", or "anon_pipe_write" on newer kernels.
  return where.ends_with("pipe_write");
}

// Reads nothing more of the child's output: once the child waits on the full
// pipe, sends it the signal and waits for its end, at most until the deadline.
void StallAndInterrupt(pid_t pid, const RunOptions& options,
                       std::chrono::steady_clock::time_point deadline, RunResult& result) {
  int ended = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (ended < 0) {
    ADD_FAILURE() << "pidfd_open: " << std::strerror(errno);
    return;
  }
  struct pollfd endPoll = {ended, POLLIN, 0};
  // The child is either writing or about to: look again every few
  // milliseconds until it waits, or ends without having waited.
  while (std::chrono::steady_clock::now() < deadline && poll(&endPoll, 1, 5) == 0) {
    if (!WaitsOnAFullPipe(pid)) continue;
    result.fSeenWaitingOnConsole = true;
    break;
  }
  if (result.fSeenWaitingOnConsole) {
    kill(pid, options.interruptSignal != 0 ? options.interruptSignal : SIGINT);
    auto signalled = std::chrono::steady_clock::now();
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - signalled);
    while (poll(&endPoll, 1, static_cast<int>(std::max<long long>(left.count(), 0))) < 0 &&
           errno == EINTR) {
    }
    if (endPoll.revents != 0) {
      result.msFromSignalToEnd =
          static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - signalled)
                                .count());
    }
  }
  close(ended);
}

}  // namespace

bool WrapperInUse() { return !WrapperWords().empty(); }

RunResult RunProgram(const RunOptions& options) {
  RunResult result;
  std::vector<std::string> env = ChildEnvironment(options.env);
  int pipeFds[2];
  int errFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0 || pipe2(errFds, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe";
    return result;
  }
  ChildCommand command = CommandFor(options, std::move(env));
  pid_t pid = fork();
  if (pid == 0) ExecChild(options, command, pipeFds[1], errFds[1]);
  close(pipeFds[1]);
  close(errFds[1]);
  bool fErrOpen = !options.fStderrUnread;

  // A checker slows the tool down many times over.
  int timeoutSeconds = options.timeoutSeconds * (WrapperInUse() ? 20 : 1);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  if (options.fStderrUnread) StallAndInterrupt(pid, options, deadline, result);
  bool interrupted = options.interruptWhenOutputHas.empty();
  bool paused = options.pauseReadingWhenOutputHas.empty();
  char buffer[65536];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.fTimedOut = true;
      kill(pid, SIGKILL);
      break;
    }
    struct pollfd pollers[2] = {{pipeFds[0], POLLIN, 0}, {fErrOpen ? errFds[0] : -1, POLLIN, 0}};
    int ready = poll(pollers, 2, static_cast<int>(std::min<long long>(left.count(), 1000)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    if (pollers[1].revents != 0) {
      // Standard error is read as it comes, so that a child never waits on
      // it; it may close before standard output or after.
      ssize_t got = read(errFds[0], buffer, sizeof buffer);
      if (got > 0) result.err.append(buffer, static_cast<std::size_t>(got));
      if (got == 0 || (got < 0 && errno != EINTR)) fErrOpen = false;
    }
    if (pollers[0].revents == 0) continue;
    ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    result.out.append(buffer, static_cast<std::size_t>(got));
    if (!interrupted && result.out.find(options.interruptWhenOutputHas) != std::string::npos) {
      kill(pid, options.interruptSignal != 0 ? options.interruptSignal : SIGINT);
      interrupted = true;
    }
    if (!paused && result.out.find(options.pauseReadingWhenOutputHas) != std::string::npos) {
      paused = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(options.pauseMilliseconds));
    }
    if (!options.stallReadingWhenOutputHas.empty() &&
        result.out.find(options.stallReadingWhenOutputHas) != std::string::npos) {
      StallAndInterrupt(pid, options, deadline, result);
      siginfo_t info{};
      if (result.msFromSignalToEnd < 0 &&
          (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
           info.si_pid == 0)) {
        result.fTimedOut = true;
        kill(pid, SIGKILL);
      }
      // What the child wrote before its end is still to be read.
      while ((got = read(pipeFds[0], buffer, sizeof buffer)) > 0) {
        result.out.append(buffer, static_cast<std::size_t>(got));
      }
      break;
    }
  }
  close(pipeFds[0]);
  int status = 0;
  struct rusage usage {};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  result.peakResidentKiB = usage.ru_maxrss;
  // What the child left on standard error is in the pipe by now. Programs
  // it started may hold the pipe open long after (wine's services do): what
  // they write later is not the run's.
  for (struct pollfd poller = {errFds[0], POLLIN, 0}; fErrOpen && poll(&poller, 1, 0) > 0;) {
    ssize_t got = read(errFds[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    result.err.append(buffer, static_cast<std::size_t>(got));
  }
  close(errFds[0]);
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

RunResult RunTalypack(const std::string& cwd, std::vector<std::string> args,
                      std::vector<std::string> env) {
  RunOptions options;
  options.cwd = cwd;
  options.args = std::move(args);
  options.env = std::move(env);
  return RunProgram(options);
}

std::string CrLf(std::initializer_list<std::string_view> lines) {
  std::string out;
  for (std::string_view line : lines) {
    out.append(line);
    out.append("\r\n");
  }
  return out;
}

std::string CrLf(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out.append(line).append("\r\n");
  return out;
}

std::vector<std::string> Lines(std::string_view out) {
  std::vector<std::string> lines;
  while (!out.empty()) {
    std::size_t end = out.find("\r\n");
    if (end == std::string_view::npos) {
      lines.emplace_back(out);
      break;
    }
    lines.emplace_back(out.substr(0, end));
    out.remove_prefix(end + 2);
  }
  return lines;
}

std::vector<std::string> BannerLines() {
  return {"TALYPACK.EXE, part of the Quellmark Utilities",
          " Copyright (c) 1993-2026 Quellmark. All rights reserved.",
          " Written by the Quellmark utilities team.", ""};
}

std::vector<std::string> UsageLines() {
  return {"USAGE: TALYPACK sourcefilename [/T] [/H|/?] [/L] [\"zip parms\"]",
          "       sourcefilename = file to process and MUST be specified.",
          "       [/H|/?]        = show help only.",
          "       [/T]           = include TPU files.",
          "       [/L]           = show (log) files which will be processed.",
          "       [\"zip parms\"]  = parameters to pass to PKZIP.",
          "",
          "Additional files may be included by adding the line(s)",
          "{TALLYPACK INCLUDE: xxxxxx,xxxxxx,xxxx} to your source file(s)",
          ""};
}

std::vector<std::string> NoticeLines() {
  return {"If you have found this utility of benefit, please send $25 to:",
          "   Quellmark",
          "   Postfach 12 04",
          "   Lindenstrasse 7, 35037 Marburg",
          "",
          "Write to the above address if you would like more information about",
          "other available utilities, licensing or availability of compiled",
          "code for inclusion in your own programs."};
}

}  // namespace e2e
