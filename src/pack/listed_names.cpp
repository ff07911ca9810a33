/*
 * Answers whether the list already takes in a path, or a bare name in whatever folder. The
 * constructor walks the nodes once and keeps the explicit wildcard entries and the paths files
 * were found under; Holds asks the list's own index first and these after it.
 */
#include "pack/listed_names.h"

#include <algorithm>

#include "platform/dos_rules.h"

namespace talypack {

namespace {}  // namespace

ListedNames::ListedNames(const FileList& list) : list_(list) {
  for (const FileNode* node = list.Head; node != nullptr; node = node->Next) {
    ++count;
    if (node->fExplicit && dos::HasWildcard(node->Name)) patterns_.push_back(node->Name.Str());
    if (node->Found != nullptr) foundPaths_.insert(node->Found->Str());
  }
}

bool ListedNames::Holds(std::string_view path) const {
  if (path.size() <= 80) {
    ShortText name(80);
    name = path;
    if (list_.IsListed(name)) return true;
  }
  if (foundPaths_.count(std::string(path)) != 0) return true;
  std::size_t pathDir = dos::LastPartStart(path);
  return std::any_of(patterns_.begin(), patterns_.end(), [&](const std::string& pattern) {
    std::size_t patternDir = dos::LastPartStart(pattern);
    // The folder parts must be the same text: "SRC\*.PAS" takes in "SRC\A.PAS", but not "A.PAS" or
    // "LIB\A.PAS".
    return pattern.compare(0, patternDir, path.substr(0, pathDir)) == 0 &&
           dos::WildcardMatch(std::string_view(pattern).substr(patternDir), path.substr(pathDir));
  });
}

bool ListedNames::HoldsLastPart(std::string_view name) {
  if (!fLastPartsMade_) {
    // Built once from the nodes present now; one added to the list later is not seen here.
    fLastPartsMade_ = true;
    for (const FileNode* node = list_.Head; node != nullptr; node = node->Next) {
      if (!dos::HasWildcard(node->Name))
        lastParts_.insert(std::string(dos::LastPart(PathOf(*node))));
    }
  }
  if (lastParts_.count(std::string(name)) != 0) return true;
  return std::any_of(patterns_.begin(), patterns_.end(), [&](const std::string& pattern) {
    return dos::WildcardMatch(dos::LastPart(pattern), name);
  });
}

}  // namespace talypack
