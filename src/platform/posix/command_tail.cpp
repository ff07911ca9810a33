#include "platform/posix/command_tail.h"

namespace dos::posix {

std::string CommandTail(int argc, char** argv) {
  std::string tail;
  bool quoted = false;
  bool firstQuoted = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i];
    if (!quoted && argument == "--") {
      if (!tail.empty()) tail += ' ';
      tail += '"';
      quoted = true;
      firstQuoted = true;
      continue;
    }
    if (!tail.empty() && !firstQuoted) tail += ' ';
    firstQuoted = false;
    tail += argument;
  }
  if (quoted) tail += '"';
  return tail;
}

}  // namespace dos::posix
