#include "platform/host.h"
#include "platform/win32/win32_machine.h"

namespace dos {

// Windows hands a program its command line whole, quotes and all: the
// machine takes its command tail from there, not from the arguments split
// by the C runtime.
Machine& HostMachine(int, char**) {
  static win32::Win32Machine machine;
  return machine;
}

}  // namespace dos
