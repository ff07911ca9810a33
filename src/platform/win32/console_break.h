// Ctrl-C and Ctrl-Break on a Windows console. Windows calls the control
// handler on a thread of its own: the handler only marks the break, which
// the machine hands to the run at its next service call.
#pragma once

namespace dos::win32 {

class ConsoleBreak {
 public:
  // Installs the tool's handler.
  ConsoleBreak();
  ~ConsoleBreak();
  ConsoleBreak(const ConsoleBreak&) = delete;
  ConsoleBreak& operator=(const ConsoleBreak&) = delete;

  // Exchanges the tool's handling with the one for waiting on a child: the
  // child, in the same console, gets the key itself, and the tool lets it
  // pass; a second call exchanges them back.
  void Swap();

  // Marks a break, as the handler does for Ctrl-C and Ctrl-Break.
  static void Mark();
  // Yes once for every break marked since the last call.
  static bool TakeBreak();
};

}  // namespace dos::win32
