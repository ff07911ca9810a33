#include "support/dos_names.h"

namespace dos::sim {

namespace {

char UpperChar(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool IsSeparator(char c) { return static_cast<unsigned char>(c) <= 32; }

}  // namespace

std::string_view CutAtNul(std::string_view name) {
  std::size_t nul = name.find('\0');
  return nul == std::string_view::npos ? name : name.substr(0, nul);
}

std::string UpperName(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) c = UpperChar(c);
  return upper;
}

NameParts SplitName(std::string_view name) {
  NameParts parts;
  if (name.size() >= 2 && name[1] == ':' && IsLetter(name[0])) {
    parts.drive = UpperChar(name[0]);
    name.remove_prefix(2);
  }
  if (!name.empty() && name.front() == '\\') {
    parts.fromRoot = true;
    name.remove_prefix(1);
  }
  if (name.empty()) return parts;
  for (;;) {
    std::size_t slash = name.find('\\');
    parts.components.emplace_back(name.substr(0, slash));
    if (slash == std::string_view::npos) break;
    name.remove_prefix(slash + 1);
  }
  return parts;
}

bool HasWildcard(std::string_view component) {
  return component.find_first_of("*?") != std::string_view::npos;
}

bool MatchesWildcard(std::string_view pattern, std::string_view entryName) {
  // Greedy matching with one backtrack point: the last "*" seen.
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t starAt = std::string_view::npos;
  std::size_t resumeAt = 0;
  while (n < entryName.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starAt = p++;
      resumeAt = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || UpperChar(pattern[p]) == UpperChar(entryName[n]))) {
      ++p;
      ++n;
    } else if (starAt != std::string_view::npos) {
      p = starAt + 1;
      n = ++resumeAt;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::vector<std::string> SplitCommandTail(std::string_view tail) {
  std::vector<std::string> params;
  std::size_t at = 0;
  while (at < tail.size()) {
    while (at < tail.size() && IsSeparator(tail[at])) ++at;
    std::size_t start = at;
    while (at < tail.size() && !IsSeparator(tail[at])) ++at;
    if (at > start) params.emplace_back(tail.substr(start, at - start));
  }
  return params;
}

}  // namespace dos::sim
