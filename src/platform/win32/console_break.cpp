/*
 * Turns console breaks into a flag for polling, and drops them while a child runs; both flags are
 * atomic because the handler runs on another thread.
 */
#include "platform/win32/console_break.h"

#include <atomic>

#include "platform/win32/windows_api.h"

namespace dos::win32 {

namespace {

std::atomic<bool> breakMarked{false};
std::atomic<bool> childRunning{false};

BOOL WINAPI OnControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  ConsoleBreak::Mark();
  return TRUE;
}

}  // namespace

ConsoleBreak::ConsoleBreak() { SetConsoleCtrlHandler(OnControl, TRUE); }

ConsoleBreak::~ConsoleBreak() { SetConsoleCtrlHandler(OnControl, FALSE); }

void ConsoleBreak::Swap() { childRunning.store(!childRunning.load()); }

void ConsoleBreak::Mark() {
  if (!childRunning.load()) breakMarked.store(true);
}

// Reading and clearing are one step, so a break marked meanwhile is kept for the next call.
bool ConsoleBreak::TakeBreak() { return breakMarked.exchange(false); }

}  // namespace dos::win32
