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
  explicit ArchiveNames(zip_t* zip) : zip_(zip) {}
  // The entry's index, -1 when none matches. Every name is read once, at
  // the first that is not found exactly.
  zip_int64_t Find(const char* entryName);

 private:
  zip_t* zip_;
  bool fIndexed_ = false;
  std::unordered_map<std::string, zip_int64_t> firstByDosForm_;
};

}  // namespace talyzip
