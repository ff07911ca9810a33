#include "pack/directory_search.h"

#include <string>
#include <string_view>

namespace talypack {

namespace {
// A DOS path buffer holds 79 characters and the closing NUL.
constexpr std::size_t kSearchNameLength = 79;
}  // namespace

bool EntryExists(dos::Machine& machine, const ShortText& name, ShortText* entryName) {
  std::string found;
  std::string_view searched = name.View().substr(0, kSearchNameLength);
  if (machine.FindFirst(searched, dos::kAnyAttribute, found) != dos::kOk) return false;
  if (entryName != nullptr) *entryName = found;
  return true;
}

}  // namespace talypack
