#include "platform/posix/dos_names.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/dos_rules.h"
#include "platform/posix/directory_cache.h"
#include "platform/posix/host_errors.h"

namespace dos::posix {

namespace {

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The DOS name with the host's separators and without its drive.
std::string Normalise(std::string_view dosName) {
  dosName = CutAtNul(dosName);
  if (dosName.size() >= 2 && IsAsciiLetter(dosName[0]) && dosName[1] == ':')
    dosName.remove_prefix(2);
  std::string name(dosName);
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  return name;
}

// A host path prefix as a directory that can be listed.
std::string DirectoryOf(const std::string& prefix) { return prefix.empty() ? "." : prefix; }

// Looks up each component of a normalised name in turn.
std::string MapNormalised(std::string_view name) {
  std::string result = !name.empty() && name.front() == '/' ? "/" : "";
  bool onDisk = true;  // once a component is missing, nothing below it can be found
  std::size_t at = 0;
  while (at < name.size()) {
    std::size_t end = name.find('/', at);
    if (end == std::string_view::npos) end = name.size();
    std::string_view component = name.substr(at, end - at);
    at = end + 1;
    if (component.empty()) continue;
    std::string directory = DirectoryOf(result);
    if (!result.empty() && result.back() != '/') result += '/';
    if (component == "." || component == ".." || !onDisk) {
      result += component;
      continue;
    }
    std::string exact = result + std::string(component);
    struct stat info;
    if (lstat(exact.c_str(), &info) == 0) {
      result = std::move(exact);
      continue;
    }
    std::optional<std::string> match = FindFolded(directory, component);
    onDisk = match.has_value();
    result += onDisk ? *match : std::string(component);
  }
  if (!name.empty() && name.back() == '/' && !result.empty() && result.back() != '/') result += '/';
  return result;
}

std::string LastComponent(const std::string& hostPath) {
  std::size_t end = hostPath.find_last_not_of('/');
  if (end == std::string::npos) return hostPath;
  std::size_t slash = hostPath.rfind('/', end);
  std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  return hostPath.substr(start, end + 1 - start);
}

// The directory's name split in two: parent and last component.
void SplitLast(const std::string& path, std::string& directory, std::string& last) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    directory.clear();
    last = path;
  } else {
    directory = path.substr(0, slash + 1);
    last = path.substr(slash + 1);
  }
}

// A name split for its last lookup: the host path of its directory part
// (with its closing "/", or "" for the current directory) and its last
// component as written. lastIsPlain is no for "", "." and "..", which are
// not looked up.
struct LastStep {
  std::string directory;
  std::string last;
  bool lastIsPlain = false;
};

LastStep SplitForLastLookup(std::string_view dosName) {
  std::string name = Normalise(dosName);
  LastStep step;
  SplitLast(name, step.directory, step.last);
  if (!step.directory.empty()) step.directory = MapNormalised(step.directory);
  step.lastIsPlain = !step.last.empty() && step.last != "." && step.last != "..";
  return step;
}

// The entry of the directory that the last component finds without regard
// to case when it was not found as written; none when nothing does, or when
// the entry as written exists after all (a link that leads nowhere).
std::optional<std::string> FoldedPath(const LastStep& step) {
  std::optional<std::string> match = FindFolded(DirectoryOf(step.directory), step.last);
  if (!match || *match == step.last) return std::nullopt;
  struct stat info;
  if (lstat((step.directory + step.last).c_str(), &info) == 0) return std::nullopt;
  return step.directory + *match;
}

// One lstat for a name whose case matches, else one for the entry found.
Error MatchPlain(std::string_view dosName, std::vector<DirectoryMatch>& matches) {
  LastStep step = SplitForLastLookup(dosName);
  std::string hostPath = step.lastIsPlain ? step.directory + step.last : HostPath(dosName);
  struct stat info;
  int result = lstat(hostPath.c_str(), &info);
  if (result != 0 && errno == ENOENT && step.lastIsPlain) {
    if (std::optional<std::string> folded = FoldedPath(step)) {
      hostPath = *folded;
      result = lstat(hostPath.c_str(), &info);
    }
  }
  if (result != 0) return NameError(errno, hostPath);
  matches.push_back({hostPath, UpperName(LastComponent(hostPath))});
  return kOk;
}

}  // namespace

std::string HostPath(std::string_view dosName) { return MapNormalised(Normalise(dosName)); }

int OpenHostFile(std::string_view dosName, int flags, std::string& hostPath) {
  LastStep step = SplitForLastLookup(dosName);
  if (!step.lastIsPlain) {
    hostPath = HostPath(dosName);
    return open(hostPath.c_str(), flags);
  }
  hostPath = step.directory + step.last;
  int fd = open(hostPath.c_str(), flags);
  if (fd >= 0 || errno != ENOENT) return fd;
  std::optional<std::string> folded = FoldedPath(step);
  if (!folded) {
    errno = ENOENT;
    return -1;
  }
  hostPath = *folded;
  return open(hostPath.c_str(), flags);
}

Error NoEntryError(std::string_view dosName) {
  std::string name = Normalise(dosName);
  if (name.empty() || name.back() != '/') return kOk;
  std::string hostPath = MapNormalised(name);
  struct stat info;
  if (stat(hostPath.c_str(), &info) != 0) {
    return errno == ENOENT ? kPathNotFound : NameError(errno, hostPath);
  }
  return S_ISDIR(info.st_mode) ? kFileNotFound : kPathNotFound;
}

Error MatchEntries(std::string_view dosPattern, std::vector<DirectoryMatch>& matches) {
  matches.clear();
  std::string name = Normalise(dosPattern);
  std::string directoryPart, pattern;
  SplitLast(name, directoryPart, pattern);
  if (!HasWildcard(pattern)) {
    return MatchPlain(dosPattern, matches);
  }

  std::string directory = directoryPart.empty() ? "" : MapNormalised(directoryPart);
  std::vector<std::string> names;
  if (!MatchListing(DirectoryOf(directory), pattern, names)) {
    return errno == EACCES ? kAccessDenied : kPathNotFound;
  }
  if (!directory.empty() && directory.back() != '/') directory += '/';
  for (const std::string& entry : names) matches.push_back({directory + entry, UpperName(entry)});
  return matches.empty() ? kNoMoreFiles : kOk;
}

namespace {

void SplitHostPath(const std::string& hostPath, std::string& directory, std::string& name) {
  std::string path = hostPath;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  SplitLast(path, directory, name);
  if (directory.size() > 1) directory.pop_back();
  directory = DirectoryOf(directory);
}

}  // namespace

void NoteCreated(const std::string& hostPath) {
  std::string directory, name;
  SplitHostPath(hostPath, directory, name);
  AddEntry(directory, name);
}

void NoteErased(const std::string& hostPath) {
  std::string directory, name;
  SplitHostPath(hostPath, directory, name);
  RemoveEntry(directory, name);
}

void ForgetListings() { ForgetAllListings(); }

}  // namespace dos::posix
