// Takes the files of the given folders out of the page cache, so that the
// next command reads them from the disk: every plain file in each folder and
// the folders below it is opened and dropped with
// posix_fadvise(POSIX_FADV_DONTNEED). Only
// the data pages go; the kernel keeps the names and inodes it has cached,
// which a cold run then finds as a warm one does (dropping those too takes
// /proc/sys/vm/drop_caches, for the whole machine).
//
// Usage: evict_files FOLDER...   Exits with 1 when a folder cannot be read.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string_view>

namespace {

bool EvictFolder(int parentFd, const char* folder) {
  int dirFd = openat(parentFd, folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  DIR* dir = dirFd < 0 ? nullptr : fdopendir(dirFd);
  if (dir == nullptr) {
    std::perror(folder);
    if (dirFd >= 0) close(dirFd);
    return false;
  }
  while (const dirent* entry = readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (entry->d_type == DT_DIR) {
      EvictFolder(dirFd, entry->d_name);
      continue;
    }
    if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN) continue;
    int fd = openat(dirFd, entry->d_name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    close(fd);
  }
  closedir(dir);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  bool fAll = true;
  for (int i = 1; i < argc; ++i) fAll = EvictFolder(AT_FDCWD, argv[i]) && fAll;
  return fAll ? 0 : 1;
}
