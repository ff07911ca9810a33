/*
 * Maps errno values to DOS errors with one switch per kind of call; an errno without a case
 * becomes a general failure, except in writing, where it counts as an incomplete write.
 */
#include "platform/posix/host_errors.h"

#include <sys/stat.h>

#include <cerrno>

namespace dos::posix {

namespace {

// The directory part of a host path, as a path that can be passed to stat.
std::string ParentOf(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  std::size_t slash = path.rfind('/');
  // By now "/a/b/" has lost its end slash and will give "/a"; "b" gives "." and "/b" gives "/", so
  // the result is never empty, which stat would refuse.
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

Error MissingNameError(const std::string& hostPath) {
  struct stat info;
  if (stat(ParentOf(hostPath).c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    return kFileNotFound;
  }
  return kPathNotFound;
}

Error NameError(int err, const std::string& hostPath) {
  switch (err) {
    // ENOENT does not tell a missing file from a missing directory before it, so the parent is
    // looked up.
    case ENOENT: return MissingNameError(hostPath);
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
    case EBUSY: return kAccessDenied;
    case EMFILE:
    case ENFILE: return kTooManyOpenFiles;
    case ENOMEM: return kNotEnoughMemory;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kWriteIncomplete;
    case EROFS: return kWriteProtected;
    default: return kGeneralFailure;
  }
}

Error WriteError(int err) {
  switch (err) {
    case EBADF: return kInvalidHandle;
    case EROFS: return kWriteProtected;
    case EIO: return kGeneralFailure;
    default:  // ENOSPC, EDQUOT, EFBIG, EPIPE, a device that takes no more
      return kWriteIncomplete;
  }
}

Error ReadError(int err) {
  switch (err) {
    case EBADF: return kInvalidHandle;
    case EISDIR: return kAccessDenied;
    default: return kGeneralFailure;
  }
}

}  // namespace dos::posix
