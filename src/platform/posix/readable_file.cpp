#include "platform/posix/readable_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/dos_names.h"

namespace dos::posix {

Error OpenReadable(DirectoryCache& cache, std::string_view dosName, ReadableKinds kinds,
                   ReadableFile& file) {
  if (Error error = NoEntryError(cache, dosName); error != kOk) return error;
  bool fPlainOnly = kinds == ReadableKinds::kPlainOnly;
  struct stat info;
  // By its path, without a descriptor of its own, which every thread's open
  // and close would contend for.
  if (fPlainOnly && (stat(HostPath(cache, dosName).c_str(), &info) != 0 || !S_ISREG(info.st_mode)))
    return kAccessDenied;
  int fd = -1;
  // No terminal opened this way becomes the run's controlling terminal.
  Error error = OpenHostFile(cache, dosName, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, fd);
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
  file.size = file.fPlain ? static_cast<std::uint64_t>(info.st_size) : 0;
  // A plain file reads alike either way: only a FIFO is set back.
  if (!file.fPlain) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return kOk;
}

}  // namespace dos::posix
