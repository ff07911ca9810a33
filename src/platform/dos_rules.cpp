/*
 * Answers questions about DOS names, directory listings and command tails from the arguments
 * alone, keeping no state between calls. The name checks cut at the NUL first and compare through
 * UpperChar, so letter case never matters to them. A listing being read goes entry by entry
 * through KeepAmongFirst, which leaves it unsorted; KeepFirstInByteOrder then gives the final
 * order and size.
 */
#include "platform/dos_rules.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace dos {

namespace {

// Without the cast, bytes from 128 up would be negative where char is signed, and would split a
// parameter.
bool IsSeparator(char c) { return static_cast<unsigned char>(c) <= 32; }

}  // namespace

bool InByteOrder(const ListedEntry& a, const ListedEntry& b) {
  return a.name != b.name ? a.name < b.name : a.fDirectory < b.fDirectory;
}

std::string_view CutAtNul(std::string_view name) { return name.substr(0, name.find('\0')); }

std::string UpperName(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) c = UpperChar(c);
  return upper;
}

std::size_t DriveLength(std::string_view name) {
  bool fLetter = name.size() >= 2 && UpperChar(name[0]) >= 'A' && UpperChar(name[0]) <= 'Z';
  return fLetter && name[1] == ':' ? 2 : 0;
}

std::size_t LastPartStart(std::string_view name) {
  std::size_t separator = name.find_last_of("\\/:");
  return separator == std::string_view::npos ? 0 : separator + 1;
}

bool HasWildcard(std::string_view name) {
  return name.find_first_of("*?") != std::string_view::npos;
}

bool NamesDosDevice(std::string_view name) {
  name = CutAtNul(name);
  std::size_t separator = name.find_last_of("\\/");
  // A drive is dropped only when no separator was found: "C:AUX" leaves "AUX". In "AUX:" the colon
  // is not the second character, so the name stays whole and the colon is cut below.
  name.remove_prefix(separator != std::string_view::npos ? separator + 1 : DriveLength(name));
  // Windows takes the device name up to a "." or ":", without the blanks
  // before it.
  std::string_view base = name.substr(0, name.find_first_of(".:"));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  std::string upper = UpperName(base);
  if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL" || upper == "CONIN$" ||
      upper == "CONOUT$") {
    return true;
  }
  // The size test comes first, so upper[3] exists; "COM10" and "COM0" are no devices.
  return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) &&
         upper[3] >= '1' && upper[3] <= '9';
}

bool NamesNetworkPath(std::string_view name) {
  name = CutAtNul(name);
  return name.size() >= 2 && IsPathSeparator(name[0]) && IsPathSeparator(name[1]);
}

bool WildcardMatch(std::string_view pattern, std::string_view name) {
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t starAt = std::string_view::npos;  // the last "*" seen, for backtracking
  std::size_t resumeAt = 0;
  while (n < name.size()) {
    // Tested before the plain comparison, or a "*" in the name would use up the pattern's star as
    // an ordinary character.
    if (p < pattern.size() && pattern[p] == '*') {
      starAt = p++;
      resumeAt = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || UpperChar(pattern[p]) == UpperChar(name[n]))) {
      ++p;
      ++n;
    } else if (starAt != std::string_view::npos) {
      // Let the last star take one more character and try again from there.
      p = starAt + 1;
      n = ++resumeAt;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::size_t JoinedLength(std::string_view text) {
  std::size_t length = 0;
  for (const std::string& param : SplitCommandTail(text)) {
    // Parameters are never empty, so a length above 0 means one came before: "A   B" counts 1 + 1
    // + 1 = 3.
    length += (length > 0 ? 1 : 0) + param.size();
  }
  return length;
}

void KeepFirstInByteOrder(std::vector<ListedEntry>& entries, std::size_t limit) {
  std::sort(entries.begin(), entries.end(), InByteOrder);
  if (entries.size() > limit) entries.resize(limit);
}

void KeepAmongFirst(std::vector<ListedEntry>& entries, ListedEntry entry, std::size_t limit) {
  entries.push_back(std::move(entry));
  if (limit == 0 || entries.size() < 2 * limit) return;
  // Puts the first limit entries in front, in no particular order. With a limit of 3 this happens
  // at the sixth entry; those dropped have 3 before them already, so they could not return.
  std::nth_element(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(limit),
                   entries.end(), InByteOrder);
  entries.resize(limit);
}

std::vector<std::string> SplitCommandTail(std::string_view tail) {
  std::vector<std::string> params;
  std::size_t at = 0;
  while (at < tail.size()) {
    while (at < tail.size() && IsSeparator(tail[at])) ++at;
    std::size_t start = at;
    while (at < tail.size() && !IsSeparator(tail[at])) ++at;
    // Blanks at the end of the tail leave start equal to at, and add no empty parameter.
    if (at > start) params.emplace_back(tail.substr(start, at - start));
  }
  return params;
}

}  // namespace dos
