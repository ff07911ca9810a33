/*
 * Gives the archiver its view of a POSIX host: names are matched through a directory cache kept in
 * Listings, and files are then examined, read, created and replaced by host path. A new file is
 * made by CreateBeside, filled with WriteAt and put in place by MoveOver. Failures come back as
 * return values, with errno left for the caller to read. The rest sets up the process: arguments,
 * memory limits and the time zone.
 */
#include "zip/host_files.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/posix/dos_names.h"

namespace talyzip::host {

std::vector<std::string> StartProgram(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

struct Listings::Kept {
  dos::posix::DirectoryCache cache;
};

Listings::Listings() : kept_(std::make_unique<Kept>()) {}
Listings::~Listings() = default;
// Swaps in an empty cache, so the next lookup starts afresh; a reference to the old cache dangles
// after this.
void Listings::Forget() { kept_ = std::make_unique<Kept>(); }

std::string ArchiveName(const std::string& typed) { return typed; }

std::string HostPath(Listings& listings, std::string_view dosName) {
  return dos::posix::HostPath(listings.kept().cache, dosName);
}

std::filesystem::path FileSystemPath(const std::string& hostPath) { return hostPath; }

dos::Error MatchEntries(Listings& listings, std::string_view dosPattern,
                        std::vector<DirectoryMatch>& matches) {
  std::vector<dos::posix::DirectoryMatch> found;
  dos::Error error = dos::posix::MatchEntries(listings.kept().cache, dosPattern, found);
  matches.clear();
  for (dos::posix::DirectoryMatch& match : found) {
    const std::size_t slash = match.hostPath.find_last_of('/');
    // Copied out before the path is moved from below; "/a/B.TXT" gives "B.TXT", and a path without
    // a slash is its own name.
    std::string hostName =
        slash == std::string::npos ? match.hostPath : match.hostPath.substr(slash + 1);
    matches.push_back({std::move(match.hostPath), std::move(hostName)});
  }
  return error;
}

std::string NamesOnDisk(const std::string& hostPath) { return hostPath; }

// On failure status is left untouched. Without followLinks a link is described itself, which is
// the only way kLink comes out.
bool Status(const std::string& hostPath, FileStatus& status, bool followLinks) {
  struct stat info {};
  if ((followLinks ? stat(hostPath.c_str(), &info) : lstat(hostPath.c_str(), &info)) != 0) {
    return false;
  }
  status.kind = S_ISREG(info.st_mode)   ? Kind::kFile
                : S_ISDIR(info.st_mode) ? Kind::kDirectory
                : S_ISLNK(info.st_mode) ? Kind::kLink
                                        : Kind::kOther;
  status.volume = info.st_dev;
  status.index = info.st_ino;
  status.size = static_cast<std::uint64_t>(info.st_size);
  status.mtime = info.st_mtime;
  status.fReadOnly = (info.st_mode & S_IWUSR) == 0;
  status.unixMode = info.st_mode;
  return true;
}

int OpenToRead(const std::string& hostPath) { return open(hostPath.c_str(), O_RDONLY | O_CLOEXEC); }

// Leaves the descriptor's own position alone, so threads may share one. It may return fewer bytes
// than asked, and 0 at the end of the file.
std::int64_t ReadAt(int fd, void* buffer, std::size_t size, std::uint64_t offset) {
  ssize_t got;
  do {
    got = pread(fd, buffer, size, static_cast<off_t>(offset));
  } while (got < 0 && errno == EINTR);
  return got;
}

std::int64_t ReadOn(int fd, void* buffer, std::size_t size) { return read(fd, buffer, size); }

int CreateBeside(const std::string& hostPath, std::string& createdPath) {
  std::string pattern = hostPath + ".XXXXXX";
  const int fd = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  // The mask can only be read by setting it, so it is put back at once. mkostemp creates the file
  // for its owner alone; with a mask of 022 the mode becomes 0644.
  const mode_t mask = umask(0);
  umask(mask);
  if (fchmod(fd, 0666 & ~mask) != 0) {
    // close and unlink may overwrite errno.
    const int failure = errno;
    close(fd);
    unlink(pattern.c_str());
    errno = failure;
    return -1;
  }
  createdPath = std::move(pattern);
  return fd;
}

// A short write goes on from where it stopped: 3 of 10 bytes written leaves 7 at offset + 3.
bool WriteAt(int fd, const void* data, std::size_t size, std::uint64_t offset) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = pwrite(fd, bytes, size, static_cast<off_t>(offset));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      if (written == 0) errno = ENOSPC;
      return false;
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
    offset += static_cast<std::uint64_t>(written);
  }
  return true;
}

// rename replaces an existing target in one step, but only within one file system, hence a
// temporary file in the target's directory.
bool MoveOver(const std::string& fromHostPath, const std::string& toHostPath) {
  return rename(fromHostPath.c_str(), toHostPath.c_str()) == 0;
}

// The lower of the two soft limits; UINT64_MAX means that neither is set.
std::uint64_t MemoryLimit() {
  std::uint64_t limit = UINT64_MAX;
  for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    rlimit current{};
    if (getrlimit(resource, &current) == 0 && current.rlim_cur != RLIM_INFINITY) {
      limit = std::min<std::uint64_t>(limit, current.rlim_cur);
    }
  }
  return limit;
}

void ShareOneHeapWhenLimited() {
  // Each further malloc arena reserves address space of its own, which counts against the limit.
  if (MemoryLimit() != UINT64_MAX) mallopt(M_ARENA_MAX, 1);
}

bool LocalTime(std::time_t moment, std::tm& local) {
  return localtime_r(&moment, &local) != nullptr;
}

void SettleTimeZone() {
  // The final 0 keeps a TZ the user has set.
  setenv("TZ", ":/etc/localtime", 0);  // the default zone, named
  tzset();
}

}  // namespace talyzip::host
