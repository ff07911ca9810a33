// The options a program answers by the host's own conventions when one
// stands alone on its command line: --help and --version on POSIX. Windows
// has none: there the command line is the DOS one, whole, as it always was.
#pragma once

namespace dos {

enum class HostOption { kNone, kHelp, kVersion };

// The option the program's arguments are, or kNone for any other command
// line (a second argument beside it makes it an ordinary parameter).
HostOption HostOptionOf(int argc, char** argv);

}  // namespace dos
