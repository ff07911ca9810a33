#include "platform/posix/readable_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/posix/dos_names.h"
#include "platform/posix/host_errors.h"

namespace dos::posix {

Error OpenReadable(DirectoryCache& cache, std::string_view dosName, ReadableKinds kinds,
                   ReadableFile& file) {
  if (Error error = NoEntryError(cache, dosName); error != kOk) return error;
  bool fPlainOnly = kinds == ReadableKinds::kPlainOnly;
  // No terminal opened this way becomes the run's controlling terminal.
  constexpr int kFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int fd = -1;
  // A plain file as its directory's listing told: opened at once, and
  // looked at neither by its path nor through the descriptor. It is read to
  // a short read, which is its end. One made a FIFO since the listing was
  // read opens without waiting and reads as empty: a race the user cannot
  // tell from a change just after the file was scanned.
  if (Error listed = kOk; fPlainOnly && OpenListedPlainFile(cache, dosName, kFlags, fd, listed)) {
    if (listed != kOk) return listed;
    file.fd = fd;
    file.fPlain = true;
    return kOk;
  }
  struct stat info;
  // By its path, without a descriptor of its own, which every thread's open
  // and close would contend for.
  if (fPlainOnly) {
    std::string hostPath = HostPath(cache, dosName);
    if (stat(hostPath.c_str(), &info) != 0) return NameError(errno, hostPath);
    if (S_ISDIR(info.st_mode)) return kAccessDenied;
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return kFileNotFound;
    if (!S_ISREG(info.st_mode)) {
      file.fd = -1;
      file.fPlain = false;
      return kOk;
    }
  }
  Error error = OpenHostFile(cache, dosName, kFlags, fd);
  if (error != kOk) return error;
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode) || (fPlainOnly && !S_ISREG(info.st_mode))) {
    error = kAccessDenied;
  } else if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) {
    error = kFileNotFound;
  }
  if (error != kOk) {
    close(fd);
    return error;
  }
  file.fd = fd;
  file.fPlain = S_ISREG(info.st_mode);
  // A plain file reads alike either way: only a FIFO is set back.
  if (!file.fPlain) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return kOk;
}

}  // namespace dos::posix
