// Times several commands side by side: every round runs each command once,
// forwards on even rounds and backwards on odd ones, so that a drift of the
// machine (page cache, clock, other load) falls on all of them alike. Prints
// per command the median, minimum and maximum wall time and the peak
// resident memory of its process.
//
// Usage: interleave ROUNDS WARMUP --command NAME DIR PROGRAM ARGS...
//                   [--prepare PROGRAM ARGS...] [--command ...]
// Each command runs in DIR with its standard output and standard error on
// /dev/null (the tool's hints would fill the report). An argument
// @FILE stands for the lines of FILE, one argument each. A command's
// --prepare runs in its DIR before each of its runs, untimed: a cold
// run's eviction of the page cache.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Command {
  std::string name;
  std::string dir;
  std::vector<std::string> args;
  std::vector<std::string> prepare;
  std::vector<double> seconds;
  long peakKib = 0;
};

bool ExpandArgument(const std::string& arg, std::vector<std::string>& args) {
  if (arg.size() < 2 || arg[0] != '@') {
    args.push_back(arg);
    return true;
  }
  std::ifstream list(arg.substr(1));
  if (!list) return false;
  for (std::string line; std::getline(list, line);) {
    if (!line.empty()) args.push_back(line);
  }
  return true;
}

double Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Runs the program in the folder and waits for it: its wall time, status
// and usage; no when it could not be started or waited for.
bool Spawn(const std::string& dir, std::vector<char*>& argv, int devNull, double& elapsed,
           int& status, rusage& usage) {
  double start = Now();
  // fork, not vfork: with vfork the child's peak memory would include the
  // parent's, whose address space it borrows until the exec.
  pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    if (chdir(dir.c_str()) != 0 || dup2(devNull, STDOUT_FILENO) < 0 ||
        dup2(devNull, STDERR_FILENO) < 0) {
      _exit(126);
    }
    execvp(argv[0], argv.data());
    _exit(127);
  }
  while (wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) return false;
  }
  elapsed = Now() - start;
  return true;
}

std::vector<char*> ArgvOf(std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  return argv;
}

bool Succeeded(const std::string& name, int status) {
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  std::fprintf(stderr, "interleave: %s ended with status %d\n", name.c_str(), status);
  return false;
}

// Runs the command once, after its preparation; false when either could
// not run or did not exit with 0.
bool RunOnce(Command& command, int devNull, bool record) {
  double elapsed = 0;
  int status = 0;
  rusage usage{};
  if (!command.prepare.empty()) {
    std::vector<char*> prepare = ArgvOf(command.prepare);
    if (!Spawn(command.dir, prepare, devNull, elapsed, status, usage) ||
        !Succeeded(command.name + " --prepare", status)) {
      return false;
    }
  }
  std::vector<char*> argv = ArgvOf(command.args);
  usage = {};
  if (!Spawn(command.dir, argv, devNull, elapsed, status, usage) ||
      !Succeeded(command.name, status)) {
    return false;
  }
  if (record) {
    command.seconds.push_back(elapsed);
    command.peakKib = std::max(command.peakKib, usage.ru_maxrss);
  }
  return true;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr,
                 "usage: interleave ROUNDS WARMUP --command NAME DIR PROGRAM ARGS... ...\n");
    return 2;
  }
  int rounds = std::atoi(argv[1]);
  int warmup = std::atoi(argv[2]);
  std::vector<Command> commands;
  bool fPreparing = false;
  for (int i = 3; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--command") {
      if (i + 3 >= argc) {
        std::fprintf(stderr, "interleave: --command needs NAME DIR PROGRAM\n");
        return 2;
      }
      commands.push_back({argv[i + 1], argv[i + 2], {}, {}, {}, 0});
      i += 2;
      fPreparing = false;
    } else if (arg == "--prepare" && !commands.empty()) {
      fPreparing = true;
    } else if (commands.empty() ||
               !ExpandArgument(arg, fPreparing ? commands.back().prepare : commands.back().args)) {
      std::fprintf(stderr, "interleave: cannot use argument %s\n", arg.c_str());
      return 2;
    }
  }
  if (rounds < 1 || commands.empty()) return 2;

  int devNull = open("/dev/null", O_WRONLY);
  for (int round = 0; round < warmup + rounds; ++round) {
    for (std::size_t k = 0; k < commands.size(); ++k) {
      std::size_t i = round % 2 == 0 ? k : commands.size() - 1 - k;
      if (!RunOnce(commands[i], devNull, round >= warmup)) return 1;
    }
  }
  std::printf("%-16s %5s %12s %12s %12s %10s\n", "command", "runs", "median_s", "min_s", "max_s",
              "peak_kib");
  for (const Command& command : commands) {
    auto [lo, hi] = std::minmax_element(command.seconds.begin(), command.seconds.end());
    std::printf("%-16s %5zu %12.6f %12.6f %12.6f %10ld\n", command.name.c_str(),
                command.seconds.size(), Median(command.seconds), *lo, *hi, command.peakKib);
  }
  return 0;
}
