// Makes the reads of one file slow, as from a slow network or FUSE file
// system: each read of a file whose path ends with TALYPACK_TEST_SLOW_FILE
// waits TALYPACK_TEST_SLOW_MS milliseconds first, or until a signal comes
// (then it fails with EINTR, as a slow device read does), and first makes
// the file TALYPACK_TEST_SLOW_BEGUN, when that is set. A read of a second
// file, TALYPACK_TEST_LAGGING_FILE, waits until that file exists (at most
// 20 s): a test can so have the slow read begun, on whichever thread,
// before the read of the other goes on. Loaded into the tool with
// LD_PRELOAD by the end-to-end tests.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// Yes when fd's path ends with the value of the variable fileVariable.
bool EndsWith(int fd, const char* fileVariable) {
  const char* suffix = std::getenv(fileVariable);
  if (suffix == nullptr || fd <= 2) return false;
  char link[64];
  // The calling thread's own table: a worker of the tool has one of its
  // own, and /proc/self shows the first thread's.
  std::snprintf(link, sizeof link, "/proc/thread-self/fd/%d", fd);
  char path[4096];
  ssize_t length = readlink(link, path, sizeof path - 1);
  std::size_t wanted = std::strlen(suffix);
  if (length < static_cast<ssize_t>(wanted) ||
      std::memcmp(path + length - static_cast<ssize_t>(wanted), suffix, wanted) != 0) {
    return false;
  }
  return true;
}

// The milliseconds a read of fd waits: those of TALYPACK_TEST_SLOW_MS when
// it reads the slow file, else 0.
long DelayOf(int fd) {
  const char* ms = std::getenv("TALYPACK_TEST_SLOW_MS");
  return ms != nullptr && EndsWith(fd, "TALYPACK_TEST_SLOW_FILE") ? std::atol(ms) : 0;
}

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t count) {
  using Read = ssize_t (*)(int, void*, size_t);
  static Read real = reinterpret_cast<Read>(dlsym(RTLD_NEXT, "read"));
  const char* begun = std::getenv("TALYPACK_TEST_SLOW_BEGUN");
  if (begun != nullptr && EndsWith(fd, "TALYPACK_TEST_LAGGING_FILE")) {
    for (int ms = 0; ms < 20000 && access(begun, F_OK) != 0; ++ms) {
      struct timespec pause = {0, 1000000};
      nanosleep(&pause, nullptr);
    }
  }
  long wait = DelayOf(fd);
  if (wait > 0 && begun != nullptr) close(open(begun, O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
  if (wait > 0) {
    struct timespec pause = {wait / 1000, (wait % 1000) * 1000000};
    if (nanosleep(&pause, nullptr) != 0) {
      errno = EINTR;
      return -1;
    }
  }
  return real(fd, buffer, count);
}
