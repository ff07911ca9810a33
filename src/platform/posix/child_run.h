// Running a child program directly, with no shell in between.
#pragma once

#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/posix/signal_state.h"

namespace dos::posix {

// Starts the program at hostPath with argv[0] = hostPath and the arguments
// after it, the tool's own environment, and the signal dispositions and mask
// of the tool's start; waits for its end. exitStatus is the child's exit
// code, or kKilled when a signal ended it. SIGTERM or SIGHUP meanwhile is
// passed on to the child and raises a break, taken once the child is done.
// A program that cannot be started yields 2 (missing), 3 (directory
// missing), 5 (no run permission, a directory), 8 (no memory) or 11 (not a
// program the host can load).
Error RunChild(const std::string& hostPath, const std::vector<std::string>& arguments,
               const SignalState& signals, int& exitStatus);

}  // namespace dos::posix
