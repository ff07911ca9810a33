// Where files lie below the current directory, for telling where a file that
// was not found is: the current directory and its folders down to three
// levels, shallowest first, at most kEntryBudget entries read, so that a run
// in a large tree (a home directory, a disk's root) stays short. Names that
// begin with a dot are no DOS names and are passed over, folders with them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/dos.h"

namespace talypack {

class TreeSearch {
 public:
  static constexpr int kFolderLevels = 3;
  static constexpr std::size_t kEntryBudget = 20000;

  // Reads the tree through the machine, keeping where the wanted names lie
  // (upper case, no directory part) and nothing else.
  TreeSearch(dos::Machine& machine, const std::unordered_set<std::string>& wanted);

  // The folders ("" for the current directory, else "UNITS", "LIB\UNITS")
  // that hold a file of the wanted name, the shallowest first.
  const std::vector<std::string>& FoldersHolding(std::string_view name) const;

  // Yes when the budget ran out before the tree was read to its depth.
  bool fCut = false;

 private:
  std::unordered_map<std::string, std::vector<std::string>> folders_;
  std::vector<std::string> none_;
};

}  // namespace talypack
