/*
 * Reads the folders around the current directory in the constructor, then answers from memory
 * which of them hold a file or bear a name. SearchBelow walks down from one root and appends to
 * shared tables: the folder paths, the files that point into them by index, and the folders by
 * last part. The tables are sorted after the last walk, and the binary search in FoldersHolding
 * relies on that order.
 */
#include "pack/tree_search.h"

#include <algorithm>
#include <deque>

#include "platform/dos_rules.h"

namespace talypack {

namespace {

struct Folder {
  std::string path;
  int level;
};

// Stable, so folders equally far away keep the order of the search: "A\UNITS" and "..\UNITS" are
// both 2 steps, and the one below the current directory stays first.
void SortNearestFirst(std::unordered_map<std::string, std::vector<std::string>>& places) {
  for (auto& [name, folders] : places) {
    std::stable_sort(
        folders.begin(), folders.end(),
        [](const std::string& a, const std::string& b) { return StepsTo(a) < StepsTo(b); });
  }
}

}  // namespace

int StepsTo(std::string_view folder) {
  if (folder.empty()) return 0;
  return static_cast<int>(std::count(folder.begin(), folder.end(), '\\')) + 1;
}

std::string AlsoIn(const std::vector<std::string>& folders) {
  constexpr std::size_t kNamed = 3;
  if (folders.size() < 2) return "";
  std::string also = " (also in ";
  for (std::size_t i = 1; i < folders.size() && i <= kNamed; ++i) {
    also += (i == 1 ? "" : ", ") + (folders[i].empty() ? std::string(".") : folders[i]);
  }
  // Six folders give 6 - 1 - 3 = 2 more: the first is left out and three are named.
  if (folders.size() - 1 > kNamed) {
    also += " and " + std::to_string(folders.size() - 1 - kNamed) + " more";
  }
  return also + ")";
}

std::string InFolder(std::string_view folder, std::string_view name) {
  std::string path(folder);
  // An empty folder adds no "\", which would turn the name into a path from the root.
  if (!path.empty()) path += '\\';
  path += name;
  return path;
}

TreeSearch::TreeSearch(dos::Machine& machine, bool fParents) : machine_(machine) {
  SearchBelow("", "");
  std::string cwd;
  if (fParents && machine.CurrentDirectory(machine.CurrentDrive(), cwd) == dos::kOk) {
    // The current directory's own name and its parent's, to pass over them.
    std::vector<std::string> parts;
    std::string_view rest = cwd;
    while (!rest.empty()) {
      std::size_t end = rest.find('\\');
      parts.push_back(dos::UpperName(rest.substr(0, end)));
      rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
    // In "WORK\APP" the parent's search passes over APP and the grandparent's over WORK. At the
    // root neither is made, and one level below it only the parent's.
    if (!parts.empty()) SearchBelow("..", parts.back());
    if (parts.size() >= 2) SearchBelow("..\\..", parts[parts.size() - 2]);
  }
  SortFilesNearestFirst();
  SortNearestFirst(folders_);
}

void TreeSearch::SortFilesNearestFirst() {
  // Each name is ordered by the number its first eight bytes make and
  // compared whole only where those are alike; the place a file was found
  // breaks the last ties, as a stable sort would. Each file is moved once.
  struct Key {
    std::uint64_t prefix;
    int steps;
    std::uint32_t index;
  };
  std::vector<Key> keys;
  keys.reserve(files_.size());
  for (std::size_t i = 0; i < files_.size(); ++i) {
    const std::string& name = files_[i].name;
    std::uint64_t prefix = 0;
    for (std::size_t at = 0; at < 8; ++at) {
      // Short names are filled up with zero bytes, so that "AB" comes before "ABC". The bytes are
      // taken unsigned, as std::string compares them; otherwise this order would differ from the
      // one FoldersHolding searches by.
      prefix = (prefix << 8) | (at < name.size() ? static_cast<unsigned char>(name[at]) : 0U);
    }
    keys.push_back(
        {prefix, StepsTo(folderPaths_[files_[i].folder]), static_cast<std::uint32_t>(i)});
  }
  std::sort(keys.begin(), keys.end(), [this](const Key& a, const Key& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    if (int order = files_[a.index].name.compare(files_[b.index].name); order != 0) {
      return order < 0;
    }
    if (a.steps != b.steps) return a.steps < b.steps;
    return a.index < b.index;
  });
  std::vector<PlacedFile> sorted;
  sorted.reserve(files_.size());
  // Moved only now, as the comparisons above read the names through files_.
  for (const Key& key : keys) sorted.push_back(std::move(files_[key.index]));
  files_.swap(sorted);
}

// passOver holds only directly below the root: a deeper folder of that name is searched like any
// other.
void TreeSearch::SearchBelow(const std::string& root, std::string_view passOver) {
  std::size_t budget = kEntryBudget;
  std::deque<Folder> waiting = {{root, 0}};
  std::vector<dos::ListedEntry> listed;
  std::vector<std::string> below;
  while (!waiting.empty()) {
    Folder folder = std::move(waiting.front());
    waiting.pop_front();
    if (budget == 0) {
      cutRoots.push_back(root);
      return;
    }
    // One more than the budget tells a directory that is cut from one that
    // ends exactly there.
    if (machine_.ListDirectory(folder.path, budget + 1, listed) != dos::kOk) continue;
    if (listed.size() > budget) {
      cutRoots.push_back(root);
      listed.resize(budget);
      waiting.clear();
    }
    // Names passed over below have been counted too.
    budget -= listed.size();
    below.clear();
    auto index = static_cast<std::uint32_t>(folderPaths_.size());
    folderPaths_.push_back(folder.path);
    for (dos::ListedEntry& entry : listed) {
      if (entry.name.empty() || entry.name.front() == '.') continue;
      if (!entry.fDirectory) {
        files_.push_back({entry.name, index});
      } else if (!(folder.level == 0 && entry.name == passOver)) {
        std::string path = InFolder(folder.path, entry.name);
        folders_[entry.name].push_back(path);
        // Folders at level 3 are still read, but those inside them are only recorded by name:
        // "A\B\C" is listed, "A\B\C\D" is not.
        if (folder.level < kFolderLevels) below.push_back(std::move(path));
      }
      // Only the first search's root has an empty path. This comes last because the move takes the
      // name that the steps above use.
      if (folder.path.empty()) current_.push_back(std::move(entry));
    }
    // The order a directory gives is its own: taken in sorted order, the
    // folders of one level are searched alike in every run.
    std::sort(below.begin(), below.end());
    // Joining at the back of the queue, deeper folders wait until the nearer ones are read, so the
    // budget goes to the nearer ones first.
    for (std::string& path : below) waiting.push_back({std::move(path), folder.level + 1});
  }
}

std::vector<std::string> TreeSearch::FoldersHolding(std::string_view name) const {
  std::vector<std::string> folders;
  auto first = std::lower_bound(files_.begin(), files_.end(), name,
                                [](const PlacedFile& file, std::string_view wanted) {
                                  return std::string_view(file.name) < wanted;
                                });
  for (auto file = first; file != files_.end() && file->name == name; ++file) {
    folders.push_back(folderPaths_[file->folder]);
  }
  return folders;
}

// The reference stays good as long as this object, since folders_ no longer changes after the
// constructor; none_ serves for a name not found.
const std::vector<std::string>& TreeSearch::FoldersNamed(std::string_view name) const {
  auto found = folders_.find(std::string(name));
  return found == folders_.end() ? none_ : found->second;
}

}  // namespace talypack
