// A DOS name handed to Windows as it is finds more than the same name finds
// on Linux: Windows drops the dots and blanks that end a part of a name,
// reads a ":" inside one as a stream, opens the device for CON or AUX in
// every directory, a pipe, a raw path or another machine for a name that
// begins with "\\", and matches letters beyond ASCII in any case, so that
// "\x90T\x90.INC" (ÉTÉ) finds "été.inc". Each name goes through LiteralName
// first, so that a run finds, lists and reports the same files on both
// hosts.
#pragma once

#include <string>
#include <string_view>

#include "platform/dos.h"

namespace dos::win32 {

// The name to hand to Windows for the DOS name: the name as written, with
// each part that holds letters beyond ASCII spelt as its directory lists the
// entry that part names without regard to ASCII letter case (the entry so
// spelt first, else the first in byte order). kOk with it, or the error of
// a name that finds nothing: 3 for a network path and for a part on the way
// that Windows would read otherwise, and for such a last part 2 when the
// directory before it exists, 3 when not. With fPattern, a last part with
// "*" or "?" is left as it is, for the directory search to match.
Error LiteralName(std::string_view dosName, bool fPattern, std::string& name);

}  // namespace dos::win32
