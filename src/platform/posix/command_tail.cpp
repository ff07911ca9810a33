#include "platform/posix/command_tail.h"

namespace dos::posix {

namespace {

bool IsSeparator(char c) { return static_cast<unsigned char>(c) <= 32; }

}  // namespace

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

std::vector<std::string> SplitCommandTail(std::string_view tail) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < tail.size()) {
    while (at < tail.size() && IsSeparator(tail[at])) ++at;
    std::size_t start = at;
    while (at < tail.size() && !IsSeparator(tail[at])) ++at;
    if (at > start) words.emplace_back(tail.substr(start, at - start));
  }
  return words;
}

}  // namespace dos::posix
