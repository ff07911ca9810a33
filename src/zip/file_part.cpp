/*
 * Fills a buffer from one place in a file, opening and closing the file on each call, so calls
 * share no state.
 */
#include "zip/file_part.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "zip/host_files.h"

namespace talyzip {

bool ReadFilePart(const std::string& hostPath, std::uint64_t offset, std::span<unsigned char> out,
                  std::size_t& got, std::string& error) {
  got = 0;
  const int fd = host::OpenToRead(hostPath);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  bool ok = true;
  while (got < out.size()) {
    // A read may return less than asked, so the next one goes on at offset + got.
    const std::int64_t n = host::ReadAt(fd, out.data() + got, out.size() - got, offset + got);
    if (n < 0) {
      // Taken before close, which may change errno.
      error = std::strerror(errno);
      ok = false;
      break;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  close(fd);
  return ok;
}

}  // namespace talyzip
