// The listings of the directories read for case-insensitive name lookup,
// each directory read at most once. A directory is known by its device and
// inode, so any spelling of its path finds the same listing; a spelling
// once seen is remembered, so that a later lookup through it asks the disk
// nothing. One cache belongs to one machine (or one talyzip run), which
// passes it to every lookup; it may be used from several threads at once.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace dos::posix {

class DirectoryCache {
 public:
  DirectoryCache() = default;
  DirectoryCache(const DirectoryCache&) = delete;
  DirectoryCache& operator=(const DirectoryCache&) = delete;

  // The entry of the directory that a lookup of name takes: the entry
  // spelt as name when there is one, else the entry whose name equals name
  // without regard to ASCII case, the first by bytes when several do; none
  // when nothing matches or the directory cannot be read. The directory is
  // read when it has not been; while another thread reads it, a name of
  // few spellings is asked of the disk instead (FindBySpellings).
  std::optional<std::string> FindFolded(const std::string& directory, std::string_view name);

  // Where the directory has been read already: whether it is, and the
  // entry a lookup of name takes there (none when nothing matches). Asks
  // the disk nothing, so a directory spelt another way than when it was
  // read counts as not read. With fPlainFile: whether the file system told,
  // when it listed the directory, that the entry is a plain file (not a
  // link, a directory, a FIFO or a device).
  bool FindListed(const std::string& directory, std::string_view name,
                  std::optional<std::string>& entry, bool* fPlainFile = nullptr);

  // The entry names of the directory ("." and ".." aside) that the DOS
  // wildcard pattern matches, sorted by bytes. Only the run of the listing
  // whose names begin, without regard to case, with the pattern's part
  // before its first wildcard is looked at, so a pattern with a prefix costs
  // about as much as a plain lookup. Returns false with errno set when the
  // directory cannot be read.
  bool MatchListing(const std::string& directory, std::string_view pattern,
                    std::vector<std::string>& names);

  // Entries made or removed by this program, so a listing read earlier stays
  // true. Directories not read yet are left alone.
  void AddEntry(const std::string& directory, const std::string& name);
  void RemoveEntry(const std::string& directory, const std::string& name);

  // Where the directory has been read already and the file system told the
  // kind of each entry as it listed it: hands each of its entry names ("."
  // and ".." aside) to take, with yes for a directory. No otherwise; asks
  // the disk no more than where the directory is.
  bool ListedWithKinds(const std::string& directory,
                       const std::function<void(const std::string&, bool)>& take);

  // Drops every listing, for when others may have changed the disk (a child
  // program that ran), or to give their memory back.
  void ForgetAll();

  // The subdirectories of a listing, as the file system told them when it
  // was read; not told when it gave an entry without its kind, or a link.
  struct Kinds {
    bool fTold = false;
    std::vector<std::string> subdirectories;
    // Sorted: every entry not told to be a plain file, so that the plain
    // files, most of a source tree, take no memory of their own here.
    std::vector<std::string> notPlain;
  };

 private:
  // The names of one directory in one sorted array: by their case-folded
  // form, and by bytes among names that fold alike, so the first of a run of
  // equal folded names is the one a lookup takes. An array of short strings
  // holds a directory of tens of thousands of entries in a few megabytes, a
  // fraction of what a map of sets would take.
  using Listing = std::vector<std::string>;
  using DirectoryKey = std::pair<dev_t, ino_t>;

  // The listing of a directory, read on first use, the lock let go while
  // it is read; nullptr with errno set when it cannot be read.
  Listing* ListingOf(std::unique_lock<std::shared_mutex>& hold, const std::string& directory);
  // The listing of a directory, as ListingOf; where it does not fit in
  // memory, the names of the directory that keep takes, in candidates, the
  // directory left unread for later lookups.
  Listing* ListingOrCandidates(std::unique_lock<std::shared_mutex>& hold,
                               const std::string& directory, Listing& candidates,
                               const std::function<bool(std::string_view)>& keep);
  // Until no directory is being read, so that a change made to the
  // listings applies to the listing read.
  void WaitForReads(std::unique_lock<std::shared_mutex>& hold);
  // Whether another thread reads the directory now; takes the lock shared.
  bool IsBeingRead(const DirectoryKey& key);
  // The listing of a directory read already through this spelling of it.
  Listing* SpeltListingOf(const std::string& directory);
  // The listing of a directory read already through any spelling of it.
  Listing* ReadListingOf(const std::string& directory);
  // Drops one listing with its kinds and spellings; asks for no memory.
  void Forget(const Listing* listing);

  // Every use of the maps holds this lock: the run and the workers ahead of
  // it look names up at the same time. A lookup of one name in a listing
  // read already (FindFolded, FindListed) shares it with the others;
  // everything else, changing a listing, matching a pattern or handing a
  // listing on, holds it alone. A directory is read with it let go.
  std::shared_mutex lock_;
  // The directories being read, each by one thread without the lock held.
  std::set<DirectoryKey> reading_;
  std::condition_variable_any readDone_;
  std::map<DirectoryKey, Listing> listings_;
  // Beside each listing (its address stays while it lives): its kinds.
  std::unordered_map<const Listing*, Kinds> kinds_;
  // The spellings of the directories read, each looked at on disk once.
  std::unordered_map<std::string, Listing*> bySpelling_;
};

// Names with at most this many spellings that fold alike are asked of the
// disk by FindBySpellings.
inline constexpr std::size_t kSpellingsAsked = 32;

// The entry a lookup of name takes in the directory, as FindFolded gives
// it, asked of the disk spelling by spelling instead of from a listing: the
// name as spelt, else every spelling that folds to it, in byte order (at
// each letter, from the first, upper case before lower), until one is
// there; none when no spelling is. Not told (the outer none) for a name of
// more than kSpellingsAsked spellings, when the disk says more of a name
// than that it is missing, or of a directory that cannot be listed.
std::optional<std::optional<std::string>> FindBySpellings(const std::string& directory,
                                                          std::string_view name);

}  // namespace dos::posix
