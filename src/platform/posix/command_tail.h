// The DOS command tail of a POSIX program, built from its arguments.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dos::posix {

// The arguments after the program name joined by one blank. A shell removes
// the double quotes that mark text meant for the archiver, so an argument
// "--" stands for them: everything after the first "--" is joined by blanks
// and put between double quotes.
std::string CommandTail(int argc, char** argv);

// No when the arguments after the first "--" cannot be carried whole as the
// quoted part of a DOS command line: one of them holds a double quote, which
// would end the quoted part early, or the command line would pass the 255
// characters it holds, or they would not fit the archiver's own command
// line of 255 behind the archive name and "@TALYPACK.DAT".
bool ArchiverPartCarried(int argc, char** argv);

}  // namespace dos::posix
