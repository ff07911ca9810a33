// The listings of the directories read for case-insensitive name lookup,
// each directory read at most once. A directory is known by its device and
// inode, so any spelling of its path finds the same listing.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dos::posix {

// The entry of the directory whose name equals name without regard to ASCII
// case, the first by bytes when several do; none when nothing matches or
// the directory cannot be read.
std::optional<std::string> FindFolded(const std::string& directory, std::string_view name);

// The entry names of the directory ("." and ".." aside) that the DOS
// wildcard pattern matches, sorted by bytes. Only the run of the listing
// whose names begin, without regard to case, with the pattern's part before
// its first wildcard is looked at, so a pattern with a prefix costs about as
// much as a plain lookup. Returns false with errno set when the directory
// cannot be read.
bool MatchListing(const std::string& directory, std::string_view pattern,
                  std::vector<std::string>& names);

// Entries made or removed by this program, so a listing read earlier stays
// true. Directories not read yet are left alone.
void AddEntry(const std::string& directory, const std::string& name);
void RemoveEntry(const std::string& directory, const std::string& name);

void ForgetAllListings();

}  // namespace dos::posix
