#include "zip/interruption.h"

#include <csignal>
#include <initializer_list>

namespace talyzip {
namespace {

volatile std::sig_atomic_t gInterrupted = 0;

void NoteInterruption(int) { gInterrupted = 1; }

}  // namespace

void CatchInterruptions() {
  // A write past a file-size limit or into a closed pipe then fails like
  // any other write, so that the archive is abandoned and the fault told,
  // instead of the process dying with its temporary file left behind.
  signal(SIGXFSZ, SIG_IGN);
  signal(SIGPIPE, SIG_IGN);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction previous {};
    sigaction(signal, nullptr, &previous);
    // A background job started with SIGINT ignored keeps ignoring it.
    if (previous.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = NoteInterruption;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
  }
}

bool Interrupted() { return gInterrupted != 0; }

}  // namespace talyzip
