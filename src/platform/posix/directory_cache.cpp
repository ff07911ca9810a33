#include "platform/posix/directory_cache.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>

namespace dos::posix {

namespace {

// The names of one directory, grouped by their case-folded form; within a
// group the names sort by bytes, so the first is the one a lookup takes.
using Listing = std::unordered_map<std::string, std::set<std::string>>;
using DirectoryKey = std::pair<dev_t, ino_t>;

std::map<DirectoryKey, Listing>& Listings() {
  static std::map<DirectoryKey, Listing> listings;
  return listings;
}

bool KeyOf(const std::string& directory, DirectoryKey& key) {
  struct stat info;
  if (stat(directory.c_str(), &info) != 0) return false;
  if (!S_ISDIR(info.st_mode)) {
    errno = ENOTDIR;
    return false;
  }
  key = {info.st_dev, info.st_ino};
  return true;
}

bool ReadListing(const std::string& directory, Listing& listing) {
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return false;
  while (const dirent* entry = readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    listing[FoldCase(name)].emplace(name);
  }
  closedir(dir);
  return true;
}

// The listing of a directory, read on first use; nullptr with errno set
// when it cannot be read.
Listing* ListingOf(const std::string& directory) {
  DirectoryKey key;
  if (!KeyOf(directory, key)) return nullptr;
  auto& listings = Listings();
  auto found = listings.find(key);
  if (found != listings.end()) return &found->second;
  Listing listing;
  if (!ReadListing(directory, listing)) return nullptr;
  return &listings.emplace(key, std::move(listing)).first->second;
}

// The listing of a directory when it has been read already.
Listing* CachedListingOf(const std::string& directory) {
  DirectoryKey key;
  if (!KeyOf(directory, key)) return nullptr;
  auto found = Listings().find(key);
  return found == Listings().end() ? nullptr : &found->second;
}

}  // namespace

std::string FoldCase(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

std::optional<std::string> FindFolded(const std::string& directory, std::string_view name) {
  Listing* listing = ListingOf(directory);
  if (listing == nullptr) return std::nullopt;
  auto group = listing->find(FoldCase(name));
  if (group == listing->end() || group->second.empty()) return std::nullopt;
  return *group->second.begin();
}

bool ListDirectory(const std::string& directory, std::vector<std::string>& names) {
  names.clear();
  Listing* listing = ListingOf(directory);
  if (listing == nullptr) return false;
  for (const auto& [folded, group] : *listing) {
    names.insert(names.end(), group.begin(), group.end());
  }
  std::sort(names.begin(), names.end());
  return true;
}

void AddEntry(const std::string& directory, const std::string& name) {
  if (Listing* listing = CachedListingOf(directory)) (*listing)[FoldCase(name)].insert(name);
}

void RemoveEntry(const std::string& directory, const std::string& name) {
  Listing* listing = CachedListingOf(directory);
  if (listing == nullptr) return;
  auto group = listing->find(FoldCase(name));
  if (group == listing->end()) return;
  group->second.erase(name);
  if (group->second.empty()) listing->erase(group);
}

void ForgetAllListings() { Listings().clear(); }

}  // namespace dos::posix
