// The entry an added file replaces, found in constant time however many
// entries the archive holds: the entry of exactly its name, else the first
// whose name matches it regardless of letter case.
#pragma once

#include <zip.h>

#include <string>
#include <unordered_map>

namespace talyzip {

class ArchiveNames {
 public:
  explicit ArchiveNames(zip_t* zip);  // reads every name once
  // The entry's index, -1 when none matches.
  zip_int64_t Find(const std::string& entryName) const;

 private:
  zip_t* zip_;
  std::unordered_map<std::string, zip_int64_t> firstByDosForm_;
};

}  // namespace talyzip
