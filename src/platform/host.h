// The machine of the host the tool is built for: each host layer defines it
// in a file of its own, which the build picks.
#pragma once

#include "platform/dos.h"

namespace dos {

// The one host machine of the process, made at the first call from the
// program's arguments (a host that keeps its raw command line takes that).
Machine& HostMachine(int argc, char** argv);

}  // namespace dos
