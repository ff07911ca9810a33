// How DOS takes a file name apart: the drive prefix and the components
// between backslashes. The rules shared with the host are in
// platform/dos_rules.h.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_rules.h"

namespace dos::sim {

// A name taken apart. drive is 0 when the name has no "X:" prefix; fFromRoot
// when the part after the drive begins with "\". components are the parts
// between backslashes, as written (an empty one where two backslashes meet
// or the name ends in one).
struct NameParts {
  char drive = 0;
  bool fFromRoot = false;
  std::vector<std::string> components;
};
NameParts SplitName(std::string_view name);

}  // namespace dos::sim
