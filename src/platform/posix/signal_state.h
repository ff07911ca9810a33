// The tool's own signal handling and the handling that was in force before
// it started, exchanged around a child's run.
#pragma once

#include <signal.h>

namespace dos::posix {

class SignalState {
 public:
  // Records the dispositions and the mask in force at start and installs the
  // tool's handling: a break (SIGINT, and termination or hang-up: SIGTERM,
  // SIGHUP) only raises a flag (installed without SA_RESTART, so a blocking
  // call returns early), unless that signal was ignored at start, as SIGINT
  // is for a background job or SIGHUP under nohup; SIGPIPE and SIGXFSZ are
  // ignored so that a broken pipe or a file grown past its limit shows as a
  // failed write.
  SignalState();
  // Puts back what was in force at start.
  ~SignalState();
  SignalState(const SignalState&) = delete;
  SignalState& operator=(const SignalState&) = delete;

  // Exchanges the tool's handling with the one for waiting on a child, in
  // which the tool ignores SIGINT and SIGQUIT (as system(3) does); a second
  // call exchanges them back.
  void Swap();

  // Yes once for every break received since the last call.
  static bool TakeBreak();
  // Yes when a break has come that no one has taken yet; takes nothing.
  static bool BreakPending();
  // A break taken by other means than the handler (a signal waited for).
  static void RaiseBreak();

  // The breaks that are passed on to a child while it runs (SIGTERM and
  // SIGHUP, unless ignored at start): SIGINT and SIGQUIT reach the child
  // from the terminal itself.
  sigset_t PassedOn() const;

  // What a child gets: the mask in force at start, and the signals to put
  // back to their default disposition because the tool changed them.
  const sigset_t& StartMask() const { return startMask_; }
  sigset_t ChildDefaults() const;

 private:
  void Install(int signal, void (*handler)(int));
  void Restore(int signal);

  bool IgnoredAtStart(int signal) const;
  void InstallBreak(int signal);

  static constexpr int kHandled[] = {SIGINT, SIGQUIT, SIGPIPE, SIGXFSZ, SIGTERM, SIGHUP};
  struct sigaction start_[sizeof kHandled / sizeof kHandled[0]];
  sigset_t startMask_;
  bool swapped_ = false;
};

}  // namespace dos::posix
