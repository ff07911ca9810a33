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
    const std::size_t want = out.size() - got;
    const std::int64_t n = host::ReadAt(fd, out.data() + got, want, offset + got);
    if (n < 0) {
      error = std::strerror(errno);
      ok = false;
      break;
    }
    got += static_cast<std::size_t>(n);
    // A plain file reads short only at its end: one more read would only
    // say so.
    if (static_cast<std::size_t>(n) < want) break;
  }
  close(fd);
  return ok;
}

}  // namespace talyzip
