// The files below the current directory, for telling where a file that was
// not found lies: the current directory and its folders down to three
// levels, shallowest first, at most kEntryBudget entries read, so that a run
// in a large tree (a home directory, a disk's root) stays short. Names that
// begin with a dot are no DOS names and are passed over, folders with them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/dos.h"

namespace talypack {

class TreeSearch {
 public:
  static constexpr int kFolderLevels = 3;
  static constexpr std::size_t kEntryBudget = 20000;

  // Reads the tree through the machine.
  explicit TreeSearch(dos::Machine& machine);

  // The folders ("" for the current directory, else "UNITS", "LIB\UNITS")
  // that hold a file of this name (upper case, no directory part), the
  // shallowest first.
  const std::vector<std::string>& FoldersHolding(std::string_view name) const;

  // Yes when the budget ran out before the tree was read to its depth.
  bool fCut = false;

 private:
  std::unordered_map<std::string, std::vector<std::string>> folders_;
  std::vector<std::string> none_;
};

}  // namespace talypack
