#include "platform/posix/directory_cache.h"

#include <dirent.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <new>
#include <shared_mutex>
#include <utility>

#include "platform/dos_rules.h"

namespace dos::posix {

namespace {

// Unsigned, so that bytes above 127 sort after ASCII even where char is signed. They are not
// folded.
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

// Bytes break ties between names that fold alike: "README" comes before "readme", as 'R' is less
// than 'r'. Only equal strings tie, so a binary search can find one exact name.
bool InListingOrder(const std::string& a, const std::string& b) {
  int folded = CompareFolded(a, b);
  return folded != 0 ? folded < 0 : a < b;
}

// stat follows links, so a link to a directory gets the key of the directory itself. A path that
// is no directory needs errno set by hand, because stat succeeded.
bool KeyOf(const std::string& directory, std::pair<dev_t, ino_t>& key) {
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
    // The first byte lands highest: "Ab" becomes 0x6162000000000000, below "abc" at
    // 0x6162630000000000.
    prefix = (prefix << 8) | (i < name.size() ? Folded(name[i]) : 0);
  }
  return prefix;
}

// Sorts the keys by their prefixes: a stable pass over each byte of them,
// the last first, a pass left out where every key has the same byte there.
template <typename Key>
void SortByPrefix(std::vector<Key>& keys) {
  std::vector<Key> spare(keys.size());
  for (int shift = 0; shift < 64; shift += 8) {
    std::array<std::size_t, 257> starts{};
    for (const Key& key : keys) ++starts[((key.prefix >> shift) & 0xFF) + 1];
    if (std::find(starts.begin(), starts.end(), keys.size()) != starts.end()) continue;
    for (std::size_t byte = 1; byte < starts.size(); ++byte) starts[byte] += starts[byte - 1];
    for (const Key& key : keys) spare[starts[(key.prefix >> shift) & 0xFF]++] = key;
    keys.swap(spare);
  }
}

// Sorts the names in listing order. A directory of 100,000 names is sorted
// by the numbers of their prefixes, byte by byte, with the names compared
// only where two prefixes are alike, and each name moved once: every lookup
// that needs the listing waits for the sort.
void SortListing(std::vector<std::string>& listing) {
  struct Key {
    std::uint64_t prefix;
    std::uint32_t index;
  };
  std::vector<Key> keys;
  keys.reserve(listing.size());
  for (std::size_t i = 0; i < listing.size(); ++i) {
    keys.push_back({FoldedPrefix(listing[i]), static_cast<std::uint32_t>(i)});
  }
  SortByPrefix(keys);
  for (auto run = keys.begin(); run != keys.end();) {
    auto end =
        std::find_if(run, keys.end(), [&](const Key& key) { return key.prefix != run->prefix; });
    if (end - run > 1) {
      std::sort(run, end, [&listing](const Key& a, const Key& b) {
        return InListingOrder(listing[a.index], listing[b.index]);
      });
    }
    run = end;
  }
  std::vector<std::string> sorted;
  sorted.reserve(listing.size());
  for (const Key& key : keys) sorted.push_back(std::move(listing[key.index]));
  listing.swap(sorted);
}

// Reads the names of the directory that keep takes (all of them when it is
// empty), and those of its subdirectories where the file system tells each
// entry's kind as it lists it (kinds.fTold).
bool ReadListing(const std::string& directory, std::vector<std::string>& listing,
                 DirectoryCache::Kinds& kinds,
                 const std::function<bool(std::string_view)>& keep = {}) {
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return false;
  kinds.fTold = true;
  while (const dirent* entry = readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (keep && !keep(name)) continue;
    listing.emplace_back(name);
    if (entry->d_type == DT_DIR) kinds.subdirectories.emplace_back(name);
    if (entry->d_type != DT_REG) kinds.notPlain.emplace_back(name);
    // A link may lead to a directory: only a look at it would tell.
    if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) kinds.fTold = false;
  }
  closedir(dir);
  SortListing(listing);
  // The sort's keys of a large directory are megabytes taken from the heap
  // and given back there, where nothing else of that size follows to use
  // them: handed back to the system, they do not stay in the run's memory.
  constexpr std::size_t kTrimmedAfter = 65536;
  if (listing.size() >= kTrimmedAfter) malloc_trim(0);
  std::sort(kinds.subdirectories.begin(), kinds.subdirectories.end());
  std::sort(kinds.notPlain.begin(), kinds.notPlain.end());
  return true;
}

// The first name of the listing that does not fold to before name.
std::vector<std::string>::iterator LowerFolded(std::vector<std::string>& listing,
                                               std::string_view name) {
  return std::lower_bound(listing.begin(), listing.end(), name,
                          [](const std::string& entry, std::string_view wanted) {
                            // Folded comparison alone is enough: the listing is sorted by folded
                            // form first, so names that fold alike stand side by side.
                            return CompareFolded(entry, wanted) < 0;
                          });
}

// The entry a lookup of name takes in the listing: the one spelt as name,
// else the first of those that fold alike.
std::optional<std::string> LookUp(std::vector<std::string>& listing, std::string_view name) {
  // With "README" and "readme" listed, "readme" finds itself, while "Readme" runs through both
  // without an exact match and takes "README", the first of the run.
  auto first = LowerFolded(listing, name);
  for (auto entry = first; entry != listing.end() && CompareFolded(*entry, name) == 0; ++entry) {
    if (*entry == name) return *entry;
  }
  if (first == listing.end() || CompareFolded(*first, name) != 0) return std::nullopt;
  return *first;
}

}  // namespace

std::optional<std::optional<std::string>> FindBySpellings(const std::string& directory,
                                                          std::string_view name) {
  if (name.empty() || name == "." || name == ".." || access(directory.c_str(), R_OK) != 0) {
    return std::nullopt;
  }
  std::vector<std::size_t> letters;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (Folded(name[i]) >= 'a' && Folded(name[i]) <= 'z') letters.push_back(i);
  }
  if (letters.size() >= 64 || (std::size_t{1} << letters.size()) > kSpellingsAsked) {
    return std::nullopt;
  }
  std::string path = directory;
  if (path.back() != '/') path += '/';
  std::size_t start = path.size();
  path += name;
  // Yes when the path names an entry; none when the disk cannot tell.
  auto there = [&path]() -> std::optional<bool> {
    struct stat info;
    if (lstat(path.c_str(), &info) == 0) return true;
    if (errno == ENOENT) return false;
    return std::nullopt;
  };
  std::optional<bool> fExact = there();
  if (!fExact) return std::nullopt;
  if (*fExact) return std::optional<std::string>(name);
  for (std::size_t spelling = 0; spelling < (std::size_t{1} << letters.size()); ++spelling) {
    for (std::size_t bit = 0; bit < letters.size(); ++bit) {
      bool fLower = ((spelling >> (letters.size() - 1 - bit)) & 1) != 0;
      auto folded = static_cast<char>(Folded(name[letters[bit]]));
      path[start + letters[bit]] = fLower ? folded : static_cast<char>(folded - 'a' + 'A');
    }
    std::optional<bool> fThere = there();
    if (!fThere) return std::nullopt;
    if (*fThere) return std::optional<std::string>(path.substr(start));
  }
  return std::optional<std::string>();
}

DirectoryCache::Listing* DirectoryCache::ListingOf(std::unique_lock<std::shared_mutex>& hold,
                                                   const std::string& directory) {
  if (Listing* listing = SpeltListingOf(directory)) return listing;
  DirectoryKey key;
  if (!KeyOf(directory, key)) return nullptr;
  // Another thread reading this directory reads it for both.
  readDone_.wait(hold, [&] { return reading_.count(key) == 0; });
  auto found = listings_.find(key);
  if (found == listings_.end()) {
    Listing listing;
    Kinds kinds;
    reading_.insert(key);
    // Read without the lock: a directory of 50,000 entries takes some ten
    // milliseconds, in which the lookups in the listings read already, the
    // names opened as they are spelt and those of few spellings go on.
    hold.unlock();
    bool fRead = false;
    int readError = 0;
    try {
      fRead = ReadListing(directory, listing, kinds);
      readError = errno;
    } catch (const std::bad_alloc&) {
      hold.lock();
      reading_.erase(key);
      readDone_.notify_all();
      throw;
    }
    hold.lock();
    reading_.erase(key);
    readDone_.notify_all();
    if (!fRead) {
      errno = readError;
      return nullptr;
    }
    found = listings_.emplace(key, std::move(listing)).first;
    kinds_.emplace(&found->second, std::move(kinds));
  }
  bySpelling_.emplace(directory, &found->second);
  return &found->second;
}

DirectoryCache::Listing* DirectoryCache::ListingOrCandidates(
    std::unique_lock<std::shared_mutex>& hold, const std::string& directory, Listing& candidates,
    const std::function<bool(std::string_view)>& keep) {
  try {
    return ListingOf(hold, directory);
  } catch (const std::bad_alloc&) {
    // A directory whose listing does not fit in the memory left is read
    // again for the names this lookup can take alone, and nothing of it is
    // kept: the answer is the one the whole listing gives.
    candidates.clear();
    Kinds kinds;
    return ReadListing(directory, candidates, kinds, keep) ? &candidates : nullptr;
  }
}

bool DirectoryCache::IsBeingRead(const DirectoryKey& key) {
  std::shared_lock<std::shared_mutex> look(lock_);
  return reading_.count(key) != 0;
}

void DirectoryCache::WaitForReads(std::unique_lock<std::shared_mutex>& hold) {
  readDone_.wait(hold, [this] { return reading_.empty(); });
}

DirectoryCache::Listing* DirectoryCache::SpeltListingOf(const std::string& directory) {
  auto spelt = bySpelling_.find(directory);
  return spelt == bySpelling_.end() ? nullptr : spelt->second;
}

// Never reads a directory and does not remember a new spelling. The test for an empty map spares
// the stat when nothing has been read.
DirectoryCache::Listing* DirectoryCache::ReadListingOf(const std::string& directory) {
  if (Listing* listing = SpeltListingOf(directory)) return listing;
  DirectoryKey key;
  if (listings_.empty() || !KeyOf(directory, key)) return nullptr;
  auto found = listings_.find(key);
  return found == listings_.end() ? nullptr : &found->second;
}

std::optional<std::string> DirectoryCache::FindFolded(const std::string& directory,
                                                      std::string_view name) {
  {
    std::shared_lock<std::shared_mutex> look(lock_);
    if (Listing* listing = SpeltListingOf(directory)) return LookUp(*listing, name);
  }
  // While another thread reads the directory (one of 50,000 entries takes
  // some ten milliseconds, during which the run waits for this name), a
  // name of few letters is asked of the disk in each of its spellings.
  if (DirectoryKey key; KeyOf(directory, key) && IsBeingRead(key)) {
    if (std::optional<std::optional<std::string>> found = FindBySpellings(directory, name)) {
      return *found;
    }
  }
  std::unique_lock<std::shared_mutex> hold(lock_);
  Listing candidates;
  Listing* listing = ListingOrCandidates(
      hold, directory, candidates,
      [name](std::string_view entry) { return CompareFolded(entry, name) == 0; });
  if (listing == nullptr) return std::nullopt;
  return LookUp(*listing, name);
}

bool DirectoryCache::FindListed(const std::string& directory, std::string_view name,
                                std::optional<std::string>& entry, bool* fPlainFile) {
  std::shared_lock<std::shared_mutex> look(lock_);
  Listing* listing = SpeltListingOf(directory);
  if (listing == nullptr) return false;
  entry = LookUp(*listing, name);
  if (fPlainFile != nullptr) {
    auto kinds = kinds_.find(listing);
    *fPlainFile =
        entry && kinds != kinds_.end() &&
        !std::binary_search(kinds->second.notPlain.begin(), kinds->second.notPlain.end(), *entry);
  }
  return true;
}

bool DirectoryCache::MatchListing(const std::string& directory, std::string_view pattern,
                                  std::vector<std::string>& names) {
  std::unique_lock<std::shared_mutex> hold(lock_);
  names.clear();
  Listing candidates;
  Listing* listing = ListingOrCandidates(
      hold, directory, candidates,
      [pattern](std::string_view entry) { return WildcardMatch(pattern, entry); });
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

void DirectoryCache::AddEntry(const std::string& directory, const std::string& name) {
  std::unique_lock<std::shared_mutex> hold(lock_);
  WaitForReads(hold);
  Listing* listing = ReadListingOf(directory);
  if (listing == nullptr) return;
  auto at = std::lower_bound(listing->begin(), listing->end(), name, InListingOrder);
  if (at != listing->end() && *at == name) return;
  try {
    listing->insert(at, name);
    // Of a kind no listing told: only a look at it tells.
    if (auto kinds = kinds_.find(listing); kinds != kinds_.end()) {
      std::vector<std::string>& notPlain = kinds->second.notPlain;
      notPlain.insert(std::lower_bound(notPlain.begin(), notPlain.end(), name), name);
    }
  } catch (const std::bad_alloc&) {
    // No room for the entry: the listing is dropped rather than left
    // without it, and the directory is read again when it is next needed.
    Forget(listing);
  }
}

void DirectoryCache::Forget(const Listing* listing) {
  std::erase_if(bySpelling_, [listing](const auto& spelt) { return spelt.second == listing; });
  kinds_.erase(listing);
  std::erase_if(listings_, [listing](const auto& read) { return &read.second == listing; });
}

void DirectoryCache::RemoveEntry(const std::string& directory, const std::string& name) {
  std::unique_lock<std::shared_mutex> hold(lock_);
  WaitForReads(hold);
  Listing* listing = ReadListingOf(directory);
  if (listing == nullptr) return;
  auto at = std::lower_bound(listing->begin(), listing->end(), name, InListingOrder);
  if (at != listing->end() && *at == name) listing->erase(at);
}

bool DirectoryCache::ListedWithKinds(const std::string& directory,
                                     const std::function<void(const std::string&, bool)>& take) {
  std::lock_guard<std::shared_mutex> hold(lock_);
  Listing* listing = ReadListingOf(directory);
  if (listing == nullptr) return false;
  auto kinds = kinds_.find(listing);
  if (kinds == kinds_.end() || !kinds->second.fTold) return false;
  const std::vector<std::string>& subdirectories = kinds->second.subdirectories;
  for (const std::string& name : *listing) {
    take(name, std::binary_search(subdirectories.begin(), subdirectories.end(), name));
  }
  return true;
}

void DirectoryCache::ForgetAll() {
  std::unique_lock<std::shared_mutex> hold(lock_);
  WaitForReads(hold);
  bySpelling_.clear();
  kinds_.clear();
  listings_.clear();
}

}  // namespace dos::posix
