// Makes the reads of one file slow, as from a slow network or FUSE file
// system: each read of a file whose path ends with TALYPACK_TEST_SLOW_FILE
// waits TALYPACK_TEST_SLOW_MS milliseconds first, or until a signal comes
// (then it fails with EINTR, as a slow device read does). Loaded into the
// tool with LD_PRELOAD by the end-to-end tests.
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

bool IsSlowFile(int fd) {
  const char* slow = std::getenv("TALYPACK_TEST_SLOW_FILE");
  if (slow == nullptr || fd <= 2) return false;
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char path[4096];
  ssize_t length = readlink(link, path, sizeof path - 1);
  std::size_t wanted = std::strlen(slow);
  return length >= static_cast<ssize_t>(wanted) &&
         std::memcmp(path + length - static_cast<ssize_t>(wanted), slow, wanted) == 0;
}

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t count) {
  using Read = ssize_t (*)(int, void*, size_t);
  static Read real = reinterpret_cast<Read>(dlsym(RTLD_NEXT, "read"));
  if (IsSlowFile(fd)) {
    const char* ms = std::getenv("TALYPACK_TEST_SLOW_MS");
    long wait = ms != nullptr ? std::atol(ms) : 0;
    struct timespec pause = {wait / 1000, (wait % 1000) * 1000000};
    if (nanosleep(&pause, nullptr) != 0) {
      errno = EINTR;
      return -1;
    }
  }
  return real(fd, buffer, count);
}
