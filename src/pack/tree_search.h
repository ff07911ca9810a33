// Where files and folders lie in the tree around the current directory, for
// telling where a file that was not found is: the current directory and its
// folders down to three levels, then the parent's and the grandparent's
// folders as deep below them, each of the three read at most kEntryBudget
// entries, so that a run in a large tree (a home directory, a disk's root)
// stays short. No directory is read twice: the parent's search passes over
// the current directory, the grandparent's over the parent. Names that begin
// with a dot are no DOS names and are passed over, folders with them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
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

  // Reads the tree through the machine; fParents: also the two parents'.
  TreeSearch(dos::Machine& machine, bool fParents);

  // The folders ("" for the current directory, else "UNITS", "..\UNITS",
  // "..\..\LIB") that hold a file of the name (upper case, no directory
  // part), the nearest first: by the number of steps from the current
  // directory, then in the order of the search.
  std::vector<std::string> FoldersHolding(std::string_view name) const;

  // The folders whose last part is the name, the nearest first.
  const std::vector<std::string>& FoldersNamed(std::string_view name) const;

  // The entries of the current directory, "." names left out.
  const std::vector<dos::ListedEntry>& CurrentEntries() const { return current_; }

  // The roots ("", "..", "..\..") whose search stopped at the budget.
  std::vector<std::string> cutRoots;

 private:
  void SearchBelow(const std::string& root, std::string_view passOver);
  // By name, then by the steps to the folder, then in the order found.
  void SortFilesNearestFirst();

  dos::Machine& machine_;
  // A file's name and the folder that holds it (its place in folderPaths_).
  struct PlacedFile {
    std::string name;
    std::uint32_t folder;
  };

  // Every folder read, once; every file, by name and then nearest first,
  // in one sorted table rather than a map: a tree's entries cost little
  // more than their names.
  std::vector<std::string> folderPaths_;
  std::vector<PlacedFile> files_;
  std::unordered_map<std::string, std::vector<std::string>> folders_;
  std::vector<dos::ListedEntry> current_;
  std::vector<std::string> none_;
};

// The tree around the current directory with its parents, read when a hint
// first needs it, and then only once.
class TreeAround {
 public:
  explicit TreeAround(dos::Machine& machine) : machine_(machine) {}

  const TreeSearch& Get() {
    if (!tree_) tree_.emplace(machine_, true);
    return *tree_;
  }
  // The tree when it has been read; null before.
  const TreeSearch* IfRead() const { return tree_ ? &*tree_ : nullptr; }

 private:
  dos::Machine& machine_;
  std::optional<TreeSearch> tree_;
};

// The number of steps from the current directory to the folder: "" 0,
// "UNITS" 1, ".." 1, "..\UNITS" 2.
int StepsTo(std::string_view folder);

// " (also in A, B, C and 2 more)" for the folders but the first, as a
// line tells where else a name lies; "" when there are no others.
std::string AlsoIn(const std::vector<std::string>& folders);

// The folder joined with a name below it ("" joins as the name alone).
std::string InFolder(std::string_view folder, std::string_view name);

}  // namespace talypack
