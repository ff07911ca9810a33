// The command tail of a Windows process: its raw command line after the
// program name, with every quote and blank as typed, as DOS hands a program
// its tail.
#pragma once

#include <string_view>

namespace dos::win32 {

// The command line after the program name, which Windows' rules delimit: a
// name that starts with a double quote runs to the next one, any other to
// the first blank or tab. Quotes in the rest are not touched.
std::wstring_view TailAfterProgramName(std::wstring_view commandLine);

}  // namespace dos::win32
