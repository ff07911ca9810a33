#include "platform/posix/child_run.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

#include "platform/posix/host_errors.h"

extern char** environ;

namespace dos::posix {

namespace {

Error SpawnError(int err, const std::string& hostPath) {
  switch (err) {
    case ENOEXEC: return kInvalidFormat;
    case ENOMEM:
    case E2BIG:
    case EAGAIN: return kNotEnoughMemory;
    default: return NameError(err, hostPath);
  }
}

// Owns a spawn attribute set for the duration of one start.
class SpawnAttributes {
 public:
  explicit SpawnAttributes(const SignalState& signals) {
    posix_spawnattr_init(&attributes_);
    sigset_t defaults = signals.ChildDefaults();
    posix_spawnattr_setsigdefault(&attributes_, &defaults);
    posix_spawnattr_setsigmask(&attributes_, &signals.StartMask());
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attributes_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  const posix_spawnattr_t* get() const { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
};

}  // namespace

Error RunChild(const std::string& hostPath, const std::vector<std::string>& arguments,
               const SignalState& signals, int& exitStatus) {
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 2);
  argv.push_back(const_cast<char*>(hostPath.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  // Termination and hang-up are waited for rather than handled while the
  // child runs, so that none can slip in between a check and the wait: each
  // is passed on to the child, and the run ends as broken once it is done.
  sigset_t waited = signals.PassedOn();
  sigaddset(&waited, SIGCHLD);
  sigset_t before;
  sigprocmask(SIG_BLOCK, &waited, &before);

  SpawnAttributes attributes(signals);
  pid_t child = 0;
  int err = posix_spawn(&child, hostPath.c_str(), nullptr, attributes.get(), argv.data(), environ);
  if (err != 0) {
    sigprocmask(SIG_SETMASK, &before, nullptr);
    return SpawnError(err, hostPath);
  }

  int status = 0;
  Error error = kOk;
  while (true) {
    pid_t ended = waitpid(child, &status, WNOHANG);
    if (ended == child) break;
    // A child that cannot be waited for must not be left unreaped.
    if (ended < 0 && errno != EINTR) {
      error = kGeneralFailure;
      break;
    }
    int signal = sigwaitinfo(&waited, nullptr);
    if (signal == SIGTERM || signal == SIGHUP) {
      kill(child, signal);
      SignalState::RaiseBreak();
    }
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
  if (error != kOk) return error;
  exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : kKilled;
  return kOk;
}

}  // namespace dos::posix
