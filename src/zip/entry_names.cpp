/*
 * Brings names from disk and from the command line to one form, parts joined by "/", so that they
 * can be compared. PathParts and Joined do this for files to store and for names that select
 * entries alike. EntrySelection prepares its names once, then marks in used_ those that match as
 * entries pass through Selects; Unused is meaningful only after the last entry.
 */
#include "zip/entry_names.h"

#include <vector>

#include "platform/dos_rules.h"

namespace talyzip {
namespace {

// The parts are views into the caller's characters, which must outlive them. "C:\SRC\..\X.INC"
// yields just "X.INC".
std::vector<std::string_view> PathParts(std::string_view name) {
  if (name.size() >= 2 && name[1] == ':') name.remove_prefix(2);
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("\\/", start);
    // Without this, end + 1 would wrap to 0 and the loop would start over for ever.
    if (end == std::string_view::npos) end = name.size();
    const std::string_view part = name.substr(start, end - start);
    // ".." takes back the part before it, so that the entry lies where the
    // name points; one that would climb above the first part is dropped.
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  return parts;
}

std::string Joined(const std::vector<std::string_view>& parts) {
  std::string joined;
  for (const std::string_view part : parts) {
    if (!joined.empty()) joined += '/';
    joined += part;
  }
  return joined;
}

}  // namespace

std::string EntryName(std::string_view namesOnDisk, bool fPaths) {
  std::vector<std::string_view> parts = PathParts(namesOnDisk);
  if (!fPaths && parts.size() > 1) parts.erase(parts.begin(), parts.end() - 1);
  return Joined(parts);
}

bool SelectsEntry(std::string_view pattern, std::string_view entryName) {
  std::string wanted = Joined(PathParts(pattern));
  return dos::WildcardMatch(wanted, entryName);
}

EntrySelection::EntrySelection(const std::vector<std::string>& names)
    : names_(names), used_(names.size(), false) {
  for (std::size_t n = 0; n < names_.size(); ++n) {
    if (dos::HasWildcard(names_[n])) {
      wildcards_.emplace_back(n, Joined(PathParts(names_[n])));
    } else {
      // A multimap keeps names that differ only in case, each with its own index into used_.
      plain_.emplace(dos::UpperName(Joined(PathParts(names_[n]))), n);
    }
  }
}

bool EntrySelection::Selects(std::string_view entryName) {
  bool selected = false;
  if (!plain_.empty()) {
    const auto [first, last] = plain_.equal_range(dos::UpperName(entryName));
    // Marks every equal name and does not stop at the first, or a duplicate would be listed by
    // Unused.
    for (auto it = first; it != last; ++it) used_[it->second] = selected = true;
  }
  for (const auto& [n, wanted] : wildcards_) {
    if (dos::WildcardMatch(wanted, entryName)) used_[n] = selected = true;
  }
  return selected;
}

std::vector<std::string> EntrySelection::Unused() const {
  std::vector<std::string> unused;
  for (std::size_t n = 0; n < names_.size(); ++n) {
    if (!used_[n]) unused.push_back(names_[n]);
  }
  return unused;
}

}  // namespace talyzip
