// What the list holds, asked of a name on disk: a node names it (as stored
// or as the path a unit folder found it under), or a wildcard entry of its
// folder takes it in, as the archiver's expansion of it does.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "scan/file_list.h"

namespace talypack {

class ListedNames {
 public:
  explicit ListedNames(const FileList& list);

  bool Holds(std::string_view path) const;
  // Yes when a listed file or wildcard has this last part, in any folder.
  bool HoldsLastPart(std::string_view name);

  int count = 0;  // the nodes of the list

 private:
  const FileList& list_;
  // The list's own index finds a name as stored; these hold the rest.
  std::unordered_set<std::string> foundPaths_;
  std::vector<std::string> patterns_;
  // Made when first asked for.
  std::unordered_set<std::string> lastParts_;
  bool fLastPartsMade_ = false;
};

}  // namespace talypack
