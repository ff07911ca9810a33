#include "zip/file_collection.h"

#include <sys/stat.h>

#include <fstream>
#include <unordered_map>
#include <utility>

#include "platform/dos_rules.h"
#include "platform/posix/dos_names.h"
#include "zip/entry_names.h"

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
  Collector(const Settings& settings, const std::string& archiveHostPath, std::ostream& messages)
      : settings_(settings), messages_(messages) {
    struct stat archive {};
    if (stat(archiveHostPath.c_str(), &archive) == 0) {
      archiveId_ = {archive.st_dev, archive.st_ino};
      fArchiveExists_ = true;
    }
  }

  // One name of the command line or a list file, resolved as typed: each
  // part finds the entry of exactly that name, else the first that matches
  // it regardless of case.
  void Collect(const std::string& name) {
    fFound_ = false;
    Search(DirectoryPart(name), LastPart(name), settings_.fRecurse);
    if (!fFound_) {
      messages_ << "talyzip: warning: " << name << " not found\n";
      collection_.code = Worse(collection_.code, kFilesNotFound);
    }
  }

  Collection Take() { return std::move(collection_); }

 private:
  using FileId = std::pair<dev_t, ino_t>;

  // Matches pattern in the directory, and with recursion in every directory
  // below it as well. Directories are entered by their names on disk, so
  // that each one is found again exactly, whatever others differ from it
  // only in case.
  void Search(const std::string& directory, const std::string& pattern, bool recurse) {
    std::vector<dos::posix::DirectoryMatch> matches;
    const bool fromWildcard = dos::HasWildcard(pattern);
    const bool everything = pattern == "*";
    std::vector<std::string> subdirectories;
    if (dos::posix::MatchEntries(directory + pattern, matches) == dos::kOk) {
      for (const dos::posix::DirectoryMatch& match : matches) {
        const std::string onDisk = fromWildcard ? NameOnDisk(match) : pattern;
        if (Consider(match.hostPath, directory + onDisk, fromWildcard) && everything) {
          subdirectories.push_back(onDisk);
        }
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
    std::vector<dos::posix::DirectoryMatch> entries;
    if (dos::posix::MatchEntries(directory + "*", entries) == dos::kOk) {
      for (const dos::posix::DirectoryMatch& entry : entries) {
        struct stat info {};
        if (lstat(entry.hostPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
          found.push_back(NameOnDisk(entry));
        }
      }
    }
    return subdirectories_.emplace(directory, std::move(found)).first->second;
  }

  static std::string NameOnDisk(const dos::posix::DirectoryMatch& match) {
    const std::size_t slash = match.hostPath.find_last_of('/');
    return slash == std::string::npos ? match.hostPath : match.hostPath.substr(slash + 1);
  }

  // A file, directory or other entry found under the name; messages name
  // it by its path on disk. True when it is a directory itself, not a link
  // to one.
  bool Consider(const std::string& hostPath, const std::string& name, bool fromWildcard) {
    struct stat info {};
    if (lstat(hostPath.c_str(), &info) != 0) return false;
    const bool directory = S_ISDIR(info.st_mode);
    if (S_ISLNK(info.st_mode) && stat(hostPath.c_str(), &info) != 0) {
      fFound_ = true;
      messages_ << "talyzip: warning: " << hostPath
                << " is a symbolic link to nothing, not stored\n";
      NotStored();
      return false;
    }
    if (!(S_ISDIR(info.st_mode) && fromWildcard)) fFound_ = true;
    if (S_ISDIR(info.st_mode)) {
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
      return directory;
    }
    if (!S_ISREG(info.st_mode)) {
      messages_ << "talyzip: warning: " << hostPath << " is not a regular file, not stored\n";
      NotStored();
      return false;
    }
    const FileId id{info.st_dev, info.st_ino};
    if (fArchiveExists_ && id == archiveId_) return false;
    const std::string entryName = EntryName(name, settings_.fPaths);
    const auto [known, isNew] = entryFiles_.emplace(entryName, id);
    if (!isNew) {
      if (known->second != id) {
        messages_ << "talyzip: warning: " << hostPath << " not stored: " << entryName
                  << " is already taken by another file\n";
        NotStored();
      }
      return false;
    }
    collection_.files.push_back({hostPath, entryName, info.st_mtime,
                                 static_cast<std::uint64_t>(info.st_size), info.st_mode});
    return false;
  }

  void NotStored() { collection_.code = Worse(collection_.code, kFilesNotFound); }

  const Settings& settings_;
  std::ostream& messages_;
  Collection collection_;
  bool fFound_ = false;  // the current name denotes something on disk
  FileId archiveId_{};
  bool fArchiveExists_ = false;
  std::unordered_map<std::string, FileId> entryFiles_;  // by entry name
  // By the directory's name as searched, ending in "\\".
  std::unordered_map<std::string, std::vector<std::string>> subdirectories_;
};

}  // namespace

bool ReadListFile(const std::string& dosName, std::vector<std::string>& names) {
  std::ifstream list(dos::posix::HostPath(dosName), std::ios::binary);
  if (!list) return false;
  std::string line;
  for (bool first = true; std::getline(list, line); first = false) {
    if (first && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    std::size_t begin = 0, end = line.size();
    while (begin < end && static_cast<unsigned char>(line[begin]) <= ' ') ++begin;
    while (end > begin && static_cast<unsigned char>(line[end - 1]) <= ' ') --end;
    if (end > begin) names.push_back(line.substr(begin, end - begin));
  }
  return !list.bad();
}

Collection CollectFiles(const std::vector<std::string>& names, const Settings& settings,
                        const std::string& archiveHostPath, std::ostream& messages) {
  Collector collector(settings, archiveHostPath, messages);
  for (const std::string& name : names) collector.Collect(name);
  return collector.Take();
}

}  // namespace talyzip
