#include "zip/file_collection.h"

#include <sys/stat.h>

#include <fstream>
#include <map>
#include <set>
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

  // One name of the command line or a list file.
  void Collect(const std::string& name) {
    const std::string dosName = dos::UpperName(name);
    fFound_ = false;
    Search(DirectoryPart(dosName), LastPart(dosName), settings_.fRecurse);
    if (!fFound_) {
      messages_ << "talyzip: warning: " << name << " not found\n";
      collection_.code = Worse(collection_.code, kFilesNotFound);
    }
  }

  Collection Take() { return std::move(collection_); }

 private:
  using FileId = std::pair<dev_t, ino_t>;

  // Matches pattern in the directory, and with recursion in every directory
  // below it as well.
  void Search(const std::string& directory, const std::string& pattern, bool recurse) {
    std::vector<dos::posix::DirectoryMatch> matches;
    if (dos::posix::MatchEntries(directory + pattern, matches) == dos::kOk) {
      for (const dos::posix::DirectoryMatch& match : matches) {
        const std::string dosName =
            dos::HasWildcard(pattern) ? directory + match.dosName : directory + pattern;
        Consider(match.hostPath, dosName, dos::HasWildcard(pattern));
      }
    }
    if (!recurse) return;
    std::vector<dos::posix::DirectoryMatch> entries;
    if (dos::posix::MatchEntries(directory + "*", entries) != dos::kOk) return;
    for (const dos::posix::DirectoryMatch& entry : entries) {
      struct stat info {};
      if (lstat(entry.hostPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        Search(directory + entry.dosName + "\\", pattern, true);
      }
    }
  }

  void Consider(const std::string& hostPath, const std::string& dosName, bool fromWildcard) {
    struct stat info {};
    if (stat(hostPath.c_str(), &info) != 0) return;  // a dangling link stores nothing
    if (!(S_ISDIR(info.st_mode) && fromWildcard)) fFound_ = true;
    if (S_ISDIR(info.st_mode)) {
      // A directory named with -r means everything below it; found by a
      // wildcard it is reached by the recursion itself.
      if (!settings_.fRecurse) {
        if (!fromWildcard) {
          messages_ << "talyzip: warning: " << dosName << " is a directory (-r stores its files)\n";
          NotStored();
        }
      } else if (!fromWildcard) {
        Search(dosName + "\\", "*", true);
      }
      return;
    }
    if (!S_ISREG(info.st_mode)) {
      messages_ << "talyzip: warning: " << dosName << " is not a regular file, not stored\n";
      NotStored();
      return;
    }
    const FileId id{info.st_dev, info.st_ino};
    if (fArchiveExists_ && id == archiveId_) return;
    const std::string entryName = EntryName(dosName, settings_.fPaths);
    const auto [known, isNew] = entryFiles_.emplace(entryName, id);
    if (!isNew) {
      if (known->second != id) {
        messages_ << "talyzip: warning: " << dosName << " not stored: " << entryName
                  << " is already taken by another file\n";
        NotStored();
      }
      return;
    }
    collection_.files.push_back({hostPath, entryName, info.st_mtime});
  }

  void NotStored() { collection_.code = Worse(collection_.code, kFilesNotFound); }

  const Settings& settings_;
  std::ostream& messages_;
  Collection collection_;
  bool fFound_ = false;  // the current name denotes something on disk
  FileId archiveId_{};
  bool fArchiveExists_ = false;
  std::map<std::string, FileId> entryFiles_;
};

}  // namespace

bool ReadListFile(const std::string& dosName, std::vector<std::string>& names) {
  std::ifstream list(dos::posix::HostPath(dosName), std::ios::binary);
  if (!list) return false;
  std::string line;
  while (std::getline(list, line)) {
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
