#include "platform/posix/file_holds.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/host_errors.h"

namespace dos::posix {

namespace {

// A run that erases its file just as this one opens it leaves this one with
// a file of no name: it is let go and the name opened again, a few times.
constexpr int kOpenAttempts = 8;

bool SameInode(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

FileHolds::~FileHolds() {
  for (const Hold& hold : holds_) close(hold.fd);
}

Error FileHolds::Create(const std::string& hostPath, int& fd, bool& existed) {
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    struct stat before;
    existed = lstat(hostPath.c_str(), &before) == 0;
    if (existed && (!S_ISREG(before.st_mode) || IsReadOnlyFile(before))) return kAccessDenied;
    // Nothing is emptied before the file is known to be this run's alone;
    // O_NOFOLLOW refuses a link put in the file's place meanwhile. Opened
    // non-blocking so that nothing can hold up the open.
    int opened =
        open(hostPath.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (opened < 0) return errno == ELOOP ? kAccessDenied : NameError(errno, hostPath);
    struct stat info;
    struct stat named;
    Error error = kOk;
    if (fstat(opened, &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink > 1) {
      error = kAccessDenied;
    } else if (flock(opened, LOCK_EX | LOCK_NB) != 0) {
      error = errno == EWOULDBLOCK ? kAccessDenied : kGeneralFailure;
    } else if (lstat(hostPath.c_str(), &named) != 0 || !SameInode(info, named)) {
      close(opened);  // erased or replaced since it was opened: try the name again
      continue;
    } else if (ftruncate(opened, 0) != 0) {
      error = WriteError(errno);
    }
    int keeper = error == kOk ? fcntl(opened, F_DUPFD_CLOEXEC, 0) : -1;
    if (error == kOk && keeper < 0) error = kTooManyOpenFiles;
    if (error != kOk) {
      close(opened);
      return error;
    }
    fcntl(opened, F_SETFL, fcntl(opened, F_GETFL) & ~O_NONBLOCK);
    holds_.push_back({info.st_dev, info.st_ino, keeper});
    fd = opened;
    return kOk;
  }
  return kAccessDenied;
}

void FileHolds::Release(dev_t device, ino_t inode) {
  for (auto hold = holds_.begin(); hold != holds_.end(); ++hold) {
    if (hold->device == device && hold->inode == inode) {
      close(hold->fd);
      holds_.erase(hold);
      return;
    }
  }
}

}  // namespace dos::posix
