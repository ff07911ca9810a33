/*
 * A handler turns break signals into one flag, which callers poll and clear. The dispositions
 * found at construction decide which breaks are caught and what the destructor restores. Swap
 * alternates between ignoring SIGINT and SIGQUIT and undoing that.
 */
#include "platform/posix/signal_state.h"

#include <cstddef>
#include <iterator>

namespace dos::posix {

namespace {

volatile sig_atomic_t breakRaised = 0;

extern "C" void OnBreak(int) { breakRaised = 1; }

}  // namespace

SignalState::SignalState() {
  sigprocmask(SIG_SETMASK, nullptr, &startMask_);
  // Recorded before anything is installed, since InstallBreak reads start_ to leave ignored
  // signals alone.
  for (std::size_t i = 0; i < std::size(kHandled); ++i) sigaction(kHandled[i], nullptr, &start_[i]);
  breakRaised = 0;
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) InstallBreak(signal);
  // A write to a closed pipe then fails with EPIPE, and one past the file-size limit with EFBIG,
  // instead of ending the process.
  Install(SIGPIPE, SIG_IGN);
  Install(SIGXFSZ, SIG_IGN);
}

SignalState::~SignalState() {
  for (int signal : kHandled) Restore(signal);
}

void SignalState::Swap() {
  swapped_ = !swapped_;
  if (swapped_) {
    Install(SIGINT, SIG_IGN);
    Install(SIGQUIT, SIG_IGN);
  } else {
    // Does nothing if SIGINT was ignored at the start: the SIG_IGN already set stays.
    InstallBreak(SIGINT);
    Restore(SIGQUIT);
  }
}

// Several signals before one call count as a single break.
bool SignalState::TakeBreak() {
  if (breakRaised == 0) return false;
  breakRaised = 0;
  return true;
}

bool SignalState::BreakPending() { return breakRaised != 0; }

void SignalState::RaiseBreak() { breakRaised = 1; }

sigset_t SignalState::PassedOn() const {
  sigset_t passed;
  sigemptyset(&passed);
  for (int signal : {SIGTERM, SIGHUP}) {
    if (!IgnoredAtStart(signal)) sigaddset(&passed, signal);
  }
  return passed;
}

// Ignored signals stay ignored across exec, so those that began at their default are listed for
// resetting.
sigset_t SignalState::ChildDefaults() const {
  sigset_t defaults;
  sigemptyset(&defaults);
  for (std::size_t i = 0; i < std::size(kHandled); ++i) {
    if (start_[i].sa_handler == SIG_DFL) sigaddset(&defaults, kHandled[i]);
  }
  return defaults;
}

bool SignalState::IgnoredAtStart(int signal) const {
  for (std::size_t i = 0; i < std::size(kHandled); ++i) {
    if (kHandled[i] == signal) return start_[i].sa_handler == SIG_IGN;
  }
  return false;
}

void SignalState::InstallBreak(int signal) {
  if (!IgnoredAtStart(signal)) Install(signal, OnBreak);
}

void SignalState::Install(int signal, void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked read or write returns EINTR
  sigaction(signal, &action, nullptr);
}

void SignalState::Restore(int signal) {
  for (std::size_t i = 0; i < std::size(kHandled); ++i) {
    if (kHandled[i] == signal) sigaction(signal, &start_[i], nullptr);
  }
}

}  // namespace dos::posix
