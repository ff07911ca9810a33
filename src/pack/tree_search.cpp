#include "pack/tree_search.h"

#include <algorithm>
#include <deque>

namespace talypack {

namespace {

struct Folder {
  std::string path;
  int level;
};

}  // namespace

TreeSearch::TreeSearch(dos::Machine& machine, const std::unordered_set<std::string>& wanted) {
  std::size_t budget = kEntryBudget;
  std::deque<Folder> waiting = {{"", 0}};
  std::vector<dos::ListedEntry> entries;
  std::vector<std::string> below;
  while (!waiting.empty()) {
    Folder folder = std::move(waiting.front());
    waiting.pop_front();
    if (budget == 0) {
      fCut = true;
      break;
    }
    // One more than the budget tells a directory that is cut from one that
    // ends exactly there.
    if (machine.ListDirectory(folder.path, budget + 1, entries) != dos::kOk) continue;
    if (entries.size() > budget) {
      fCut = true;
      entries.resize(budget);
    }
    budget -= entries.size();
    below.clear();
    for (const dos::ListedEntry& entry : entries) {
      if (entry.name.empty() || entry.name.front() == '.') continue;
      if (!entry.fDirectory) {
        if (wanted.count(entry.name) != 0) folders_[entry.name].push_back(folder.path);
      } else if (folder.level < kFolderLevels) {
        below.push_back(folder.path.empty() ? entry.name : folder.path + '\\' + entry.name);
      }
    }
    // The order a directory gives is its own: taken in sorted order, the
    // folders of one level are searched alike in every run.
    std::sort(below.begin(), below.end());
    for (std::string& path : below) waiting.push_back({std::move(path), folder.level + 1});
  }
}

const std::vector<std::string>& TreeSearch::FoldersHolding(std::string_view name) const {
  auto found = folders_.find(std::string(name));
  return found == folders_.end() ? none_ : found->second;
}

}  // namespace talypack
