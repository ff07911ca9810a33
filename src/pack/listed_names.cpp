#include "pack/listed_names.h"

#include <algorithm>

#include "platform/dos_rules.h"

namespace talypack {

namespace {

std::string_view LastPart(std::string_view name) { return name.substr(dos::LastPartStart(name)); }

}  // namespace

ListedNames::ListedNames(const FileList& list) {
  for (const FileNode* node = list.Head; node != nullptr; node = node->Next) {
    ++count;
    if (node->fExplicit && dos::HasWildcard(node->Name)) {
      patterns_.push_back(node->Name.Str());
      continue;
    }
    paths_.insert(node->Name.Str());
    lastParts_.insert(std::string(LastPart(node->Name)));
    if (node->Found != nullptr) {
      paths_.insert(node->Found->Str());
      lastParts_.insert(std::string(LastPart(*node->Found)));
    }
  }
}

bool ListedNames::Holds(std::string_view path) const {
  if (paths_.count(std::string(path)) != 0) return true;
  std::size_t pathDir = dos::LastPartStart(path);
  return std::any_of(patterns_.begin(), patterns_.end(), [&](const std::string& pattern) {
    std::size_t patternDir = dos::LastPartStart(pattern);
    return pattern.compare(0, patternDir, path.substr(0, pathDir)) == 0 &&
           dos::WildcardMatch(std::string_view(pattern).substr(patternDir), path.substr(pathDir));
  });
}

bool ListedNames::HoldsLastPart(std::string_view name) const {
  if (lastParts_.count(std::string(name)) != 0) return true;
  return std::any_of(patterns_.begin(), patterns_.end(), [&](const std::string& pattern) {
    return dos::WildcardMatch(LastPart(pattern), name);
  });
}

}  // namespace talypack
