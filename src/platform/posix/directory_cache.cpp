#include "platform/posix/directory_cache.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>

#include "platform/dos_rules.h"

namespace dos::posix {

namespace {

// The names of one directory in one sorted array: by their case-folded form,
// and by bytes among names that fold alike, so the first of a run of equal
// folded names is the one a lookup takes. An array of short strings holds a
// directory of tens of thousands of entries in a few megabytes, a fraction of
// what a map of sets would take.
using Listing = std::vector<std::string>;
using DirectoryKey = std::pair<dev_t, ino_t>;

unsigned char Folded(char c) {
  return static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
}

// The order of a folded comparison, then of the bytes: <0, 0 or >0.
int CompareFolded(std::string_view a, std::string_view b) {
  std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    unsigned char x = Folded(a[i]), y = Folded(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool InListingOrder(const std::string& a, const std::string& b) {
  int folded = CompareFolded(a, b);
  return folded != 0 ? folded < 0 : a < b;
}

// The listings are shared by the run and the readers that read ahead of it:
// every use of them holds this lock.
std::mutex& ListingsLock() {
  static std::mutex lock;
  return lock;
}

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

// The first eight folded bytes of a name, as a number that orders names as
// CompareFolded orders those bytes (no name holds a NUL, so a shorter name
// comes first).
std::uint64_t FoldedPrefix(std::string_view name) {
  std::uint64_t prefix = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    prefix = (prefix << 8) | (i < name.size() ? Folded(name[i]) : 0);
  }
  return prefix;
}

// Sorts the names in listing order. A directory of 100,000 names is sorted
// by the numbers of their prefixes, with the names compared only where two
// prefixes are alike, and each name moved once.
void SortListing(Listing& listing) {
  struct Key {
    std::uint64_t prefix;
    std::uint32_t index;
  };
  std::vector<Key> keys;
  keys.reserve(listing.size());
  for (std::size_t i = 0; i < listing.size(); ++i) {
    keys.push_back({FoldedPrefix(listing[i]), static_cast<std::uint32_t>(i)});
  }
  std::sort(keys.begin(), keys.end(), [&listing](const Key& a, const Key& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    return InListingOrder(listing[a.index], listing[b.index]);
  });
  Listing sorted;
  sorted.reserve(listing.size());
  for (const Key& key : keys) sorted.push_back(std::move(listing[key.index]));
  listing.swap(sorted);
}

bool ReadListing(const std::string& directory, Listing& listing) {
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return false;
  while (const dirent* entry = readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    listing.emplace_back(name);
  }
  closedir(dir);
  SortListing(listing);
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

// The first name of the listing that does not fold to before name.
Listing::iterator LowerFolded(Listing& listing, std::string_view name) {
  return std::lower_bound(listing.begin(), listing.end(), name,
                          [](const std::string& entry, std::string_view wanted) {
                            return CompareFolded(entry, wanted) < 0;
                          });
}

// The first name of the listing that folds to the same as name, or end.
Listing::iterator FirstFolded(Listing& listing, std::string_view name) {
  auto first = LowerFolded(listing, name);
  if (first != listing.end() && CompareFolded(*first, name) != 0) return listing.end();
  return first;
}

}  // namespace

std::optional<std::string> FindFolded(const std::string& directory, std::string_view name) {
  std::lock_guard<std::mutex> hold(ListingsLock());
  Listing* listing = ListingOf(directory);
  if (listing == nullptr) return std::nullopt;
  auto first = FirstFolded(*listing, name);
  if (first == listing->end()) return std::nullopt;
  return *first;
}

bool MatchListing(const std::string& directory, std::string_view pattern,
                  std::vector<std::string>& names) {
  std::lock_guard<std::mutex> hold(ListingsLock());
  names.clear();
  Listing* listing = ListingOf(directory);
  if (listing == nullptr) return false;
  std::string_view prefix = pattern.substr(0, pattern.find_first_of("*?"));
  auto entry = LowerFolded(*listing, prefix);
  for (; entry != listing->end() &&
         CompareFolded(std::string_view(*entry).substr(0, prefix.size()), prefix) == 0;
       ++entry) {
    if (WildcardMatch(pattern, *entry)) names.push_back(*entry);
  }
  std::sort(names.begin(), names.end());
  return true;
}

void AddEntry(const std::string& directory, const std::string& name) {
  std::lock_guard<std::mutex> hold(ListingsLock());
  Listing* listing = CachedListingOf(directory);
  if (listing == nullptr) return;
  auto at = std::lower_bound(listing->begin(), listing->end(), name, InListingOrder);
  if (at == listing->end() || *at != name) listing->insert(at, name);
}

void RemoveEntry(const std::string& directory, const std::string& name) {
  std::lock_guard<std::mutex> hold(ListingsLock());
  Listing* listing = CachedListingOf(directory);
  if (listing == nullptr) return;
  auto at = std::lower_bound(listing->begin(), listing->end(), name, InListingOrder);
  if (at != listing->end() && *at == name) listing->erase(at);
}

void ForgetAllListings() {
  std::lock_guard<std::mutex> hold(ListingsLock());
  Listings().clear();
}

}  // namespace dos::posix
