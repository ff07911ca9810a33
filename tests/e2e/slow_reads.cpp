// Makes the reads of one file slow, as from a slow network or FUSE file
// system: each read of a file whose path ends with TALYPACK_TEST_SLOW_FILE
// waits TALYPACK_TEST_SLOW_MS milliseconds first, or until a signal comes
// (then it fails with EINTR, as a slow device read does). A second file,
// TALYPACK_TEST_LAGGING_FILE, may lag the same way by
// TALYPACK_TEST_LAGGING_MS a read. Loaded into the tool with LD_PRELOAD by
// the end-to-end tests.
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// The milliseconds a read of fd waits: those of the file named by the
// variable fileVariable when fd's path ends with its value, else 0.
long DelayOf(int fd, const char* fileVariable, const char* msVariable) {
  const char* suffix = std::getenv(fileVariable);
  if (suffix == nullptr || fd <= 2) return 0;
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char path[4096];
  ssize_t length = readlink(link, path, sizeof path - 1);
  std::size_t wanted = std::strlen(suffix);
  if (length < static_cast<ssize_t>(wanted) ||
      std::memcmp(path + length - static_cast<ssize_t>(wanted), suffix, wanted) != 0) {
    return 0;
  }
  const char* ms = std::getenv(msVariable);
  return ms != nullptr ? std::atol(ms) : 0;
}

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t count) {
  using Read = ssize_t (*)(int, void*, size_t);
  static Read real = reinterpret_cast<Read>(dlsym(RTLD_NEXT, "read"));
  long wait = DelayOf(fd, "TALYPACK_TEST_SLOW_FILE", "TALYPACK_TEST_SLOW_MS") +
              DelayOf(fd, "TALYPACK_TEST_LAGGING_FILE", "TALYPACK_TEST_LAGGING_MS");
  if (wait > 0) {
    struct timespec pause = {wait / 1000, (wait % 1000) * 1000000};
    if (nanosleep(&pause, nullptr) != 0) {
      errno = EINTR;
      return -1;
    }
  }
  return real(fd, buffer, count);
}
