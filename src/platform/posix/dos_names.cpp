#include "platform/posix/dos_names.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>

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

// Looks up each component of a normalised name in turn: in the listing of
// its directory when that has been read, else on disk, as written first.
// With fListedOnly the disk is never asked: false when a component lies in
// a directory not read yet. fOnDisk is no when a component is missing.
bool MapComponents(DirectoryCache& cache, std::string_view name, bool fListedOnly,
                   std::string& result, bool& fOnDisk) {
  result = !name.empty() && name.front() == '/' ? "/" : "";
  fOnDisk = true;  // once a component is missing, nothing below it can be found
  std::size_t at = 0;
  while (at < name.size()) {
    std::size_t end = name.find('/', at);
    if (end == std::string_view::npos) end = name.size();
    std::string_view component = name.substr(at, end - at);
    at = end + 1;
    if (component.empty()) continue;
    std::string directory = DirectoryOf(result);
    if (!result.empty() && result.back() != '/') result += '/';
    if (component == "." || component == ".." || !fOnDisk) {
      result += component;
      continue;
    }
    std::optional<std::string> match;
    if (!cache.FindListed(directory, component, match)) {
      if (fListedOnly) return false;
      std::string exact = result + std::string(component);
      struct stat info;
      if (lstat(exact.c_str(), &info) == 0) {
        result = std::move(exact);
        continue;
      }
      match = cache.FindFolded(directory, component);
    }
    fOnDisk = match.has_value();
    result += fOnDisk ? *match : std::string(component);
  }
  if (!name.empty() && name.back() == '/' && !result.empty() && result.back() != '/') result += '/';
  return true;
}

std::string MapNormalised(DirectoryCache& cache, std::string_view name) {
  std::string result;
  bool fOnDisk = true;
  MapComponents(cache, name, false, result, fOnDisk);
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

// A name split for its last lookup: its directory part as written (with
// its closing "/", or "" for the current directory) and its last component.
// lastIsPlain is no for "", "." and "..", which are not looked up.
struct LastStep {
  std::string written;
  std::string directory;
  std::string last;
  bool lastIsPlain = false;
};

LastStep SplitForLastLookup(std::string_view dosName) {
  LastStep step;
  step.written = Normalise(dosName);
  SplitLast(step.written, step.directory, step.last);
  step.lastIsPlain = !step.last.empty() && step.last != "." && step.last != "..";
  return step;
}

// The host path of a plain last component from the listings alone, for a
// name whose directories have all been read: kOk with the entry's path, or
// the error of a name they do not hold. False when a directory on the way
// has not been read: then only the disk can tell.
bool ResolveListed(DirectoryCache& cache, const LastStep& step, std::string& hostPath,
                   Error& error) {
  // A name no directory can hold: the disk tells why (ENAMETOOLONG).
  if (step.last.size() > NAME_MAX || step.written.size() >= PATH_MAX) return false;
  std::string directory;
  bool fOnDisk = true;
  if (!MapComponents(cache, step.directory, true, directory, fOnDisk)) return false;
  std::optional<std::string> entry;
  if (fOnDisk && !cache.FindListed(DirectoryOf(directory), step.last, entry)) return false;
  error = !fOnDisk ? kPathNotFound : entry ? kOk : kFileNotFound;
  hostPath = directory + (entry ? *entry : step.last);
  return true;
}

// The entry a plain last component finds without regard to case, once the
// name as written was not found: kOk with another path to try, else the
// error of the missing name.
Error ResolveFolded(DirectoryCache& cache, const LastStep& step, std::string& hostPath) {
  std::string directory = MapNormalised(cache, step.directory);
  std::optional<std::string> entry = cache.FindFolded(DirectoryOf(directory), step.last);
  hostPath = directory + (entry ? *entry : step.last);
  // The entry as written exists after all when it is a link that leads nowhere.
  if (!entry || hostPath == step.written) return MissingNameError(hostPath);
  return kOk;
}

// The entry of a plain name: from the listings where they have been read,
// else one lstat for a name whose case matches and one for the entry found.
Error MatchPlain(DirectoryCache& cache, std::string_view dosName,
                 std::vector<DirectoryMatch>& matches) {
  LastStep step = SplitForLastLookup(dosName);
  std::string hostPath;
  Error error = kOk;
  if (!step.lastIsPlain || !ResolveListed(cache, step, hostPath, error)) {
    hostPath = step.lastIsPlain ? step.written : HostPath(cache, dosName);
    struct stat info;
    if (lstat(hostPath.c_str(), &info) != 0) {
      error = errno == ENOENT && step.lastIsPlain ? ResolveFolded(cache, step, hostPath)
                                                  : NameError(errno, hostPath);
      if (error == kOk && lstat(hostPath.c_str(), &info) != 0) error = NameError(errno, hostPath);
    }
  }
  if (error != kOk) return error;
  matches.push_back({hostPath, UpperName(LastComponent(hostPath))});
  return kOk;
}

}  // namespace

std::string HostPath(DirectoryCache& cache, std::string_view dosName) {
  return MapNormalised(cache, Normalise(dosName));
}

Error OpenHostFile(DirectoryCache& cache, std::string_view dosName, int flags, int& fd) {
  LastStep step = SplitForLastLookup(dosName);
  std::string hostPath;
  Error error = kOk;
  if (!step.lastIsPlain) {
    hostPath = HostPath(cache, dosName);
  } else if (!ResolveListed(cache, step, hostPath, error)) {
    fd = open(step.written.c_str(), flags);
    if (fd >= 0) return kOk;
    if (errno != ENOENT) return NameError(errno, step.written);
    error = ResolveFolded(cache, step, hostPath);
  }
  if (error != kOk) return error;
  fd = open(hostPath.c_str(), flags);
  return fd >= 0 ? kOk : NameError(errno, hostPath);
}

Error NoEntryError(DirectoryCache& cache, std::string_view dosName) {
  if (NamesNetworkPath(dosName)) return kPathNotFound;
  std::string name = Normalise(dosName);
  if (name.empty() || name.back() != '/') return kOk;
  std::string hostPath = MapNormalised(cache, name);
  struct stat info;
  if (stat(hostPath.c_str(), &info) != 0) {
    return errno == ENOENT ? kPathNotFound : NameError(errno, hostPath);
  }
  return S_ISDIR(info.st_mode) ? kFileNotFound : kPathNotFound;
}

Error MatchEntries(DirectoryCache& cache, std::string_view dosPattern,
                   std::vector<DirectoryMatch>& matches) {
  matches.clear();
  std::string name = Normalise(dosPattern);
  std::string directoryPart, pattern;
  SplitLast(name, directoryPart, pattern);
  if (!HasWildcard(pattern)) {
    return MatchPlain(cache, dosPattern, matches);
  }

  std::string directory = directoryPart.empty() ? "" : MapNormalised(cache, directoryPart);
  std::vector<std::string> names;
  if (!cache.MatchListing(DirectoryOf(directory), pattern, names)) {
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

void NoteCreated(DirectoryCache& cache, const std::string& hostPath) {
  std::string directory, name;
  SplitHostPath(hostPath, directory, name);
  cache.AddEntry(directory, name);
}

void NoteErased(DirectoryCache& cache, const std::string& hostPath) {
  std::string directory, name;
  SplitHostPath(hostPath, directory, name);
  cache.RemoveEntry(directory, name);
}

}  // namespace dos::posix
