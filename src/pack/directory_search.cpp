/*
 * Asks the disk for a name with a single FindFirst call; PathExists puts its path into a ShortText
 * and goes through the same search.
 */
#include "pack/directory_search.h"

#include <string>
#include <string_view>

namespace talypack {

bool EntryExists(dos::Machine& machine, const ShortText& name, ShortText* entryName) {
  std::string found;
  std::size_t searchLength = static_cast<std::size_t>(machine.Capacities().searchName);
  std::string_view searched = name.View().substr(0, searchLength);
  // entryName keeps its old value when nothing is found.
  if (machine.FindFirst(searched, dos::kAnyAttribute, found) != dos::kOk) return false;
  if (entryName != nullptr) *entryName = found;
  return true;
}

bool PathExists(dos::Machine& machine, std::string_view path) {
  if (path.size() > static_cast<std::size_t>(ShortText::kMaxLength)) return false;
  ShortText text(ShortText::kMaxLength);
  text = path;
  return EntryExists(machine, text);
}

}  // namespace talypack
