/*
 * Takes a name apart from left to right, drive first, then root backslash, then components, and
 * checks nothing: rejecting empty components is left to the caller.
 */
#include "support/dos_names.h"

namespace dos::sim {

namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

NameParts SplitName(std::string_view name) {
  NameParts parts;
  if (name.size() >= 2 && name[1] == ':' && IsLetter(name[0])) {
    parts.drive = UpperChar(name[0]);
    name.remove_prefix(2);
  }
  if (!name.empty() && name.front() == '\\') {
    parts.fFromRoot = true;
    name.remove_prefix(1);
  }
  // "C:" and "\" end here with no components, not with one empty one.
  if (name.empty()) return parts;
  for (;;) {
    std::size_t slash = name.find('\\');
    parts.components.emplace_back(name.substr(0, slash));
    if (slash == std::string_view::npos) break;
    name.remove_prefix(slash + 1);
  }
  return parts;
}

}  // namespace dos::sim
