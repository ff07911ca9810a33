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

// No when the command tail (OEM bytes) holds archiver parameters (a part in
// double quotes) and then does not fit the tool's command line of 255
// characters once split and joined by one blank, or that part does not fit
// the archiver's own command line behind the archive name and
// " @TALYPACK.DAT ": cut parameters would make a wrong run. (As on Linux,
// where "--" marks the part.)
bool TailCarried(std::string_view tail);

}  // namespace dos::win32
