#include "zip/file_collection.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <unordered_map>
#include <utility>

#include "platform/dos_rules.h"
#include "zip/host_files.h"
#include "zip/interruption.h"
#include "zip/names_ahead.h"

namespace talyzip {
namespace {

// The directory part of a DOS name, with its separator: "SRC\" of "SRC\*.PAS".
std::string DirectoryPart(const std::string& dosName) {
  return dosName.substr(0, dos::LastPartStart(dosName));
}

std::string LastPart(const std::string& dosName) {
  return dosName.substr(dos::LastPartStart(dosName));
}

class Collector {
 public:
  Collector(const Settings& settings, host::Listings& listings, const std::string& archiveHostPath,
            std::size_t names, std::ostream& messages)
      : settings_(settings), listings_(listings), messages_(messages) {
    entryFiles_.reserve(names);  // most names are a file each
    host::FileStatus archive;
    if (host::Status(archiveHostPath, archive)) {
      archiveId_ = {archive.volume, archive.index};
      fArchiveExists_ = true;
    }
  }

  // One name of the command line or a list file, resolved as typed: each
  // part finds the entry of exactly that name, else the first that matches
  // it regardless of case. With ahead, the name was looked up already.
  void Collect(const std::string& name, NameLook* ahead) {
    fFound_ = false;
    Search(DirectoryPart(name), LastPart(name), settings_.fRecurse, ahead);
    if (!fFound_) {
      messages_ << "talyzip: warning: " << name << " not found\n";
      collection_.code = Worse(collection_.code, kFilesNotFound);
    }
  }

  // Once, after every warning: files left out that the folders of -p
  // would have kept apart.
  Collection Take() {
    if (fFoldersWouldHelp_ && settings_.fRecurse) {
      messages_ << "talyzip: files of one name in different folders were left out: -p keeps "
                   "the folders\n";
    }
    return std::move(collection_);
  }

 private:
  using FileId = std::pair<std::uint64_t, std::uint64_t>;
  struct Holder {
    FileId id;
    bool fConverted;  // its entry name is not UTF-8: the key is its form as read
  };

  // Matches pattern in the directory, and with recursion in every directory
  // below it as well. Directories are entered by their names on disk, so
  // that each one is found again exactly, whatever others differ from it
  // only in case. Without ahead, each entry is looked at as it comes.
  void Search(const std::string& directory, const std::string& pattern, bool recurse,
              NameLook* ahead = nullptr) {
    std::vector<host::DirectoryMatch> ownMatches;
    const dos::Error error = ahead != nullptr
                                 ? ahead->error
                                 : host::MatchEntries(listings_, directory + pattern, ownMatches);
    const std::vector<host::DirectoryMatch>& matches =
        ahead != nullptr ? ahead->matches : ownMatches;
    const bool fromWildcard = dos::HasWildcard(pattern);
    const bool everything = pattern == "*";
    std::vector<std::string> subdirectories;
    EntryLook own;
    for (std::size_t i = 0; error == dos::kOk && i < matches.size(); ++i) {
      const host::DirectoryMatch& match = matches[i];
      EntryLook& look = ahead != nullptr ? ahead->entries[i] : own;
      if (ahead == nullptr) LookAt(match.hostPath, settings_.fPaths, own);
      const std::string onDisk = fromWildcard ? match.hostName : pattern;
      if (Consider(match.hostPath, directory + onDisk, fromWildcard, look) && everything) {
        subdirectories.push_back(onDisk);
      }
    }
    if (!recurse) return;
    if (everything) subdirectories_.emplace(directory, std::move(subdirectories));
    for (const std::string& subdirectory : Subdirectories(directory)) {
      Search(directory + subdirectory + "\\", pattern, true);
    }
  }

  // The directories right below one, links to directories left out; each
  // directory is looked through once, however many names search below it.
  const std::vector<std::string>& Subdirectories(const std::string& directory) {
    const auto known = subdirectories_.find(directory);
    if (known != subdirectories_.end()) return known->second;
    std::vector<std::string> found;
    std::vector<host::DirectoryMatch> entries;
    if (host::MatchEntries(listings_, directory + "*", entries) == dos::kOk) {
      for (const host::DirectoryMatch& entry : entries) {
        host::FileStatus info;
        if (host::Status(entry.hostPath, info, false) && info.kind == host::Kind::kDirectory) {
          found.push_back(entry.hostName);
        }
      }
    }
    return subdirectories_.emplace(directory, std::move(found)).first->second;
  }

  // A file, directory or other entry found under the name, as looked at;
  // messages name it by its path on disk. True when it is a directory
  // itself, not a link to one.
  bool Consider(const std::string& hostPath, const std::string& name, bool fromWildcard,
                EntryLook& look) {
    if (!look.fPresent) return false;
    const host::FileStatus& info = look.status;
    if (look.fLinkToNothing) {
      fFound_ = true;
      messages_ << "talyzip: warning: " << hostPath
                << " is a symbolic link to nothing, not stored\n";
      NotStored();
      return false;
    }
    const bool leadsToDirectory = info.kind == host::Kind::kDirectory;
    if (!(leadsToDirectory && fromWildcard)) fFound_ = true;
    if (leadsToDirectory) {
      // A directory named with -r means everything below it; found by a
      // wildcard it is reached by the recursion itself.
      if (!settings_.fRecurse) {
        if (!fromWildcard) {
          messages_ << "talyzip: warning: " << hostPath
                    << " is a directory (-r stores its files)\n";
          NotStored();
        }
      } else if (!fromWildcard) {
        Search(name + "\\", "*", true);
      }
      return look.fDirectoryItself;
    }
    if (info.kind != host::Kind::kFile) {
      messages_ << "talyzip: warning: " << hostPath << " is not a regular file, not stored\n";
      NotStored();
      return false;
    }
    const FileId id{info.volume, info.index};
    if (fArchiveExists_ && id == archiveId_) return false;
    const std::string& entryName = look.entryName;
    // Names are told apart as readers read them; a name of other bytes
    // than UTF-8 is kept in its UTF-8 form beside it.
    const bool fUtf8 = look.fUtf8;
    const std::string_view key = fUtf8 ? std::string_view(entryName) : look.asRead;
    const auto known = entryFiles_.find(key);
    if (known != entryFiles_.end()) {
      if (known->second.id != id) TellTaken(hostPath, entryName, key, known->second.fConverted);
      return false;
    }
    const SourceFile& file = collection_.files.emplace_back(
        SourceFile{collection_.names.Keep(hostPath, entryName),
                   static_cast<std::uint32_t>(hostPath.size() + 1), info.unixMode, info.mtime,
                   info.size, info.fReadOnly});
    if (fUtf8) {
      entryFiles_.emplace(file.EntryName(), Holder{id, false});
    } else {
      entryFiles_.emplace(namesAsRead_.emplace_back(std::move(look.asRead)), Holder{id, true});
    }
    return false;
  }

  // A second file for an entry name, left out.
  void TellTaken(const std::string& hostPath, const std::string& entryName, std::string_view key,
                 bool fHolderConverted) {
    messages_ << "talyzip: warning: " << hostPath << " not stored: " << entryName;
    if (key != entryName) messages_ << " reads as " << key << ", which";
    messages_ << " is already taken by another file\n";
    NotStored();
    // Alike in their bytes, the two lie in different folders.
    const bool fSameBytes = key == entryName && !fHolderConverted;
    fFoldersWouldHelp_ = fFoldersWouldHelp_ || (fSameBytes && !settings_.fPaths);
  }

  void NotStored() { collection_.code = Worse(collection_.code, kFilesNotFound); }

  const Settings& settings_;
  host::Listings& listings_;
  std::ostream& messages_;
  Collection collection_;
  bool fFound_ = false;  // the current name denotes something on disk
  FileId archiveId_{};
  bool fArchiveExists_ = false;
  bool fFoldersWouldHelp_ = false;
  // By entry name as read (NameAsRead), as the collected file holds it or
  // as namesAsRead_ does.
  std::unordered_map<std::string_view, Holder> entryFiles_;
  std::deque<std::string> namesAsRead_;
  // By the directory's name as searched, ending in "\\".
  std::unordered_map<std::string, std::vector<std::string>> subdirectories_;
};

}  // namespace

const char* NameStore::Keep(std::string_view first, std::string_view second) {
  constexpr std::size_t kChunk = 64 * 1024;
  const std::size_t need = first.size() + 1 + second.size() + 1;
  if (chunks_.empty() || size_ - used_ < need) {
    size_ = std::max(kChunk, need);
    chunks_.push_back(std::make_unique<char[]>(size_));
    used_ = 0;
  }
  char* kept = chunks_.back().get() + used_;
  first.copy(kept, first.size());
  kept[first.size()] = '\0';
  second.copy(kept + first.size() + 1, second.size());
  kept[need - 1] = '\0';
  used_ += need;
  return kept;
}

bool ReadListFile(host::Listings& listings, const std::string& dosName,
                  std::vector<std::string>& names) {
  // Read as a stream, so that a pipe or FIFO serves as well; a signal that
  // interrupts the run ends a wait for its writer or its bytes.
  const int fd = host::OpenToRead(host::HostPath(listings, dosName));
  if (fd < 0) return false;
  std::string bytes;
  char buffer[64 * 1024];
  std::int64_t got;
  while ((got = host::ReadOn(fd, buffer, sizeof buffer)) != 0) {
    if (got > 0) {
      bytes.append(buffer, static_cast<std::size_t>(got));
    } else if (errno != EINTR || Interrupted()) {
      break;
    }
  }
  close(fd);
  if (got < 0) return false;
  if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);
  for (std::size_t start = 0; start < bytes.size();) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    const std::size_t next = end + 1;
    while (start < end && static_cast<unsigned char>(bytes[start]) <= ' ') ++start;
    while (end > start && static_cast<unsigned char>(bytes[end - 1]) <= ' ') --end;
    if (end > start) names.push_back(bytes.substr(start, end - start));
    start = next;
  }
  return true;
}

Collection CollectFiles(const std::vector<std::string>& names, const Settings& settings,
                        host::Listings& listings, const std::string& archiveHostPath,
                        std::ostream& messages) {
  Collector collector(settings, listings, archiveHostPath, names.size(), messages);
  NamesAhead ahead(names, listings, settings.fPaths);
  for (std::size_t i = 0; i < names.size(); ++i) collector.Collect(names[i], ahead.Take(i));
  return collector.Take();
}

}  // namespace talyzip
