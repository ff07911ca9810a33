// What the host the tool is built for gives a program: its machine, and the
// options it answers by the host's own conventions. Each host layer defines
// them in files of its own, which the build picks.
#pragma once

#include "platform/dos.h"

namespace dos {

// The one host machine of the process, made at the first call from the
// program's arguments (a host that keeps its raw command line takes that).
Machine& HostMachine(int argc, char** argv);

// --help and --version when one stands alone on a POSIX command line.
// Windows has none: there the command line is the DOS one, whole, as it
// always was.
enum class HostOption { kNone, kHelp, kVersion };

// The option the program's arguments are, or kNone for any other command
// line (a second argument beside it makes it an ordinary parameter).
HostOption HostOptionOf(int argc, char** argv);

}  // namespace dos
