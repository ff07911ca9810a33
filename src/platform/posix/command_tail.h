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

}  // namespace dos::posix
