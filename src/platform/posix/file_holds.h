// Files created for this process alone, as DOS file sharing would keep them:
// a created file is locked so that another process's create of it fails, and
// the lock is held past the closing of its handle until the file is erased
// or the process ends. A name that is a symbolic link, or a file that has
// other names too, is never created through.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/dos.h"

namespace dos::posix {

// A file without any write bit carries the DOS read-only attribute; root
// would otherwise write over it or erase it.
inline bool IsReadOnlyFile(const struct stat& info) {
  return S_ISREG(info.st_mode) && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

class FileHolds {
 public:
  FileHolds() = default;
  ~FileHolds();
  FileHolds(const FileHolds&) = delete;
  FileHolds& operator=(const FileHolds&) = delete;

  // Creates the file or empties the existing one, and holds it. Fails with 5,
  // changing nothing, when the name is a link (also a dangling one), is
  // another kind of entry than a plain file, is read-only, has other hard
  // links, or is held by another process; with the host's error mapped to
  // DOS's otherwise.
  // existed tells whether the file was there before.
  Error Create(const std::string& hostPath, int& fd, bool& existed);

  // Lets go of the file when it is held; called once it has been erased, so
  // that no other process can claim the name in between.
  void Release(dev_t device, ino_t inode);

 private:
  struct Hold {
    dev_t device;
    ino_t inode;
    int fd;  // a second descriptor of the file, which keeps the lock
  };
  std::vector<Hold> holds_;
};

}  // namespace dos::posix
