#include "platform/posix/dos_names.h"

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

Error MatchPlain(std::string_view dosName, std::vector<DirectoryMatch>& matches) {
  std::string hostPath = HostPath(dosName);
  struct stat info;
  if (lstat(hostPath.c_str(), &info) != 0) return NameError(errno, hostPath);
  matches.push_back({hostPath, UpperName(LastComponent(hostPath))});
  return kOk;
}

}  // namespace

std::string HostPath(std::string_view dosName) { return MapNormalised(Normalise(dosName)); }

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
