#include "zip/archive_names.h"

#include "zip/entry_names.h"

namespace talyzip {

ArchiveNames::ArchiveNames(zip_t* zip) : zip_(zip) {
  const zip_int64_t entries = zip_get_num_entries(zip, 0);
  firstByDosForm_.reserve(static_cast<std::size_t>(entries));
  for (zip_int64_t i = 0; i < entries; ++i) {
    const char* name = zip_get_name(zip, static_cast<zip_uint64_t>(i), 0);
    if (name != nullptr) firstByDosForm_.emplace(DosForm(name), i);  // keeps the first
  }
}

zip_int64_t ArchiveNames::Find(const std::string& entryName) const {
  // The library hashes exact names itself.
  const zip_int64_t exact = zip_name_locate(zip_, entryName.c_str(), 0);
  if (exact >= 0) return exact;
  const auto found = firstByDosForm_.find(DosForm(entryName));
  return found == firstByDosForm_.end() ? -1 : found->second;
}

}  // namespace talyzip
