// How a file becomes the name of an archive entry, and how a name on the
// command line picks entries of an archive.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace talyzip {

// The entry name of a file by its names on disk (see host::NamesOnDisk),
// letter case kept so that the unpacked tree has the names it had, with
// "/" between directories. Without paths only the last part is kept. With
// paths the drive, the root and every "." part are dropped and each ".."
// takes back the part before it ("sub/../x.inc" is "x.inc"); a ".." with
// nothing before it is dropped, so an entry can never point outside the
// directory it is extracted into.
std::string EntryName(std::string_view namesOnDisk, bool fPaths);

// Whether a name from the command line (wildcards allowed) selects an entry:
// compared with the whole entry name, ignoring letter case, "\" read as "/";
// "*" runs across "/" as well, so "*.BAK" selects every .BAK entry.
bool SelectsEntry(std::string_view pattern, std::string_view entryName);

// The names of -d and -v together, as SelectsEntry reads each one: a name
// without wildcards is found by hashing, so that selecting among many
// entries by many names takes time in proportion to their number.
class EntrySelection {
 public:
  explicit EntrySelection(const std::vector<std::string>& names);
  // Whether any name selects the entry; notes the names that do.
  bool Selects(std::string_view entryName);
  // The names that selected no entry, in the order given.
  std::vector<std::string> Unused() const;

 private:
  std::vector<std::string> names_;
  std::vector<bool> used_;
  std::unordered_multimap<std::string, std::size_t> plain_;     // by DOS form
  std::vector<std::pair<std::size_t, std::string>> wildcards_;  // as SelectsEntry joins them
};

}  // namespace talyzip
