// Runs a program as a child on Windows and waits for its end.
#pragma once

#include <string_view>

#include "platform/dos.h"

namespace dos::win32 {

// Starts the program (an OEM name) with the command line `"program" tail`,
// no shell in between, with the tool's own environment and console, and
// waits for it. exitStatus is its exit code, kKilled when the code says the
// process was ended from outside or by a fault (an NTSTATUS error code such
// as 0xC000013A for Ctrl-C), and 255 for any other code above 255, which a
// DOS exit code cannot hold and must not read as success.
Error RunChild(std::string_view program, std::string_view tail, int& exitStatus);

// A Windows exit code as a DOS one, by the rule above.
int DosExitStatus(unsigned long exitCode);

}  // namespace dos::win32
