// How DOS reads a file name: the ASCIIZ cut, upper case, the drive prefix,
// the components between backslashes, the wildcards of a directory search,
// and how a command tail falls apart into parameters.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dos::sim {

// The name up to its first NUL byte: DOS takes names as ASCIIZ strings.
std::string_view CutAtNul(std::string_view name);

// ASCII letters in upper case; every other byte as it is.
std::string UpperName(std::string_view name);

// A name taken apart. drive is 0 when the name has no "X:" prefix; fromRoot
// when the part after the drive begins with "\". components are the parts
// between backslashes, as written (an empty one where two backslashes meet
// or the name ends in one).
struct NameParts {
  char drive = 0;
  bool fromRoot = false;
  std::vector<std::string> components;
};
NameParts SplitName(std::string_view name);

bool HasWildcard(std::string_view component);

// "*" matches any run of characters (also none), "?" exactly one, without
// regard to letter case, against the whole entry name.
bool MatchesWildcard(std::string_view pattern, std::string_view entryName);

// The parameters of a command tail: its parts between runs of bytes of
// value 32 or less.
std::vector<std::string> SplitCommandTail(std::string_view tail);

}  // namespace dos::sim
