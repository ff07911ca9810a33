/*
 * Ctrl+C and Ctrl+Break set a flag that Interrupted reads; it is atomic because Windows runs the
 * handler on a thread of its own.
 */
#include "zip/interruption.h"

#include <atomic>

#include "platform/win32/windows_api.h"

namespace talyzip {
namespace {

std::atomic<bool> interrupted{false};

BOOL WINAPI NoteInterruption(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  interrupted.store(true);
  return TRUE;
}

}  // namespace

void CatchInterruptions() { SetConsoleCtrlHandler(NoteInterruption, TRUE); }

bool Interrupted() { return interrupted.load(); }

}  // namespace talyzip
