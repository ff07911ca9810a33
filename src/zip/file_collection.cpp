#include "zip/file_collection.h"

#include <fstream>
#include <map>
#include <set>
#include <utility>

#include "platform/dos_rules.h"
#include "zip/entry_names.h"
#include "zip/host_files.h"

namespace talyzip {
namespace {

// The directory part of a DOS name, with its separator: "SRC\" of "SRC\*.PAS".
std::string DirectoryPart(const std::string& dosName) {
  const std::size_t last = dosName.find_last_of("\\/:");
  return last == std::string::npos ? std::string() : dosName.substr(0, last + 1);
}

std::string LastPart(const std::string& dosName) {
  const std::size_t last = dosName.find_last_of("\\/:");
  return last == std::string::npos ? dosName : dosName.substr(last + 1);
}

class Collector {
 public:
  Collector(const Settings& settings, const std::string& archiveHostPath,
            std::ostream& messages)
      : settings_(settings), messages_(messages) {
    host::FileStatus archive;
    if (host::Status(archiveHostPath, archive)) {
      archiveId_ = {archive.volume, archive.index};
      fArchiveExists_ = true;
    }
  }

  // One name of the command line or a list file.
  void Collect(const std::string& name) {
    const std::string dosName = DosForm(name);
    fFound_ = false;
    Search(DirectoryPart(dosName), LastPart(dosName), settings_.fRecurse);
    if (!fFound_) {
      messages_ << "talyzip: warning: " << name << " not found\n";
      collection_.code = Worse(collection_.code, kFilesNotFound);
    }
  }

  Collection Take() { return std::move(collection_); }

 private:
  using FileId = std::pair<std::uint64_t, std::uint64_t>;

  // Matches pattern in the directory, and with recursion in every directory
  // below it as well.
  void Search(const std::string& directory, const std::string& pattern, bool recurse) {
    std::vector<host::DirectoryMatch> matches;
    if (host::MatchEntries(directory + pattern, matches) == dos::kOk) {
      for (const host::DirectoryMatch& match : matches) {
        const std::string dosName =
            dos::HasWildcard(pattern) ? directory + match.dosName : directory + pattern;
        Consider(match.hostPath, dosName, dos::HasWildcard(pattern));
      }
    }
    if (!recurse) return;
    std::vector<host::DirectoryMatch> entries;
    if (host::MatchEntries(directory + "*", entries) != dos::kOk) return;
    for (const host::DirectoryMatch& entry : entries) {
      host::FileStatus info;
      if (host::Status(entry.hostPath, info, false) && info.kind == host::Kind::kDirectory) {
        Search(directory + entry.dosName + "\\", pattern, true);
      }
    }
  }

  void Consider(const std::string& hostPath, const std::string& dosName, bool fromWildcard) {
    host::FileStatus info;
    if (!host::Status(hostPath, info)) return;  // a dangling link stores nothing
    const bool directory = info.kind == host::Kind::kDirectory;
    if (!(directory && fromWildcard)) fFound_ = true;
    if (directory) {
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
    if (info.kind != host::Kind::kFile) {
      messages_ << "talyzip: warning: " << dosName << " is not a regular file, not stored\n";
      NotStored();
      return;
    }
    const FileId id{info.volume, info.index};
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
    collection_.files.push_back({hostPath, entryName, info.mtime});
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
  std::ifstream list(host::FileSystemPath(host::HostPath(dosName)), std::ios::binary);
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
