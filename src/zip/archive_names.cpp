#include "zip/archive_names.h"

#include "platform/dos_rules.h"

namespace talyzip {

zip_int64_t ArchiveNames::Find(const char* entryName) {
  // The library hashes exact names itself; the names by their DOS form are
  // read only when one is needed, so updating an archive whose names are
  // as on disk never reads them.
  const zip_int64_t exact = zip_name_locate(zip_, entryName, 0);
  if (exact >= 0) return exact;
  if (!fIndexed_) {
    const zip_int64_t entries = zip_get_num_entries(zip_, 0);
    firstByDosForm_.reserve(static_cast<std::size_t>(entries));
    for (zip_int64_t i = 0; i < entries; ++i) {
      const char* name = zip_get_name(zip_, static_cast<zip_uint64_t>(i), 0);
      if (name != nullptr) firstByDosForm_.emplace(dos::UpperName(name), i);  // keeps the first
    }
    fIndexed_ = true;
  }
  const auto found = firstByDosForm_.find(dos::UpperName(entryName));
  return found == firstByDosForm_.end() ? -1 : found->second;
}

}  // namespace talyzip
