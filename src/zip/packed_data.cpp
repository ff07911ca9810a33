/*
 * Loads files into memory and compresses them on several threads. PackFiles first looks at every
 * file's size on the calling thread and picks those to hold; then the threads draw positions from
 * a shared counter and run Pack on each. Every position has its own result slot, so the slots need
 * no lock, and results keep the order of the paths. A failure stays in its slot's error and does
 * not stop the others.
 */
#include "zip/packed_data.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

#include "zip/host_files.h"

namespace talyzip {
namespace {

constexpr std::uint64_t kLargestPacked = 64ull << 20;
constexpr std::uint64_t kMemoryBudget = 1ull << 30;

bool ReadWhole(int fd, std::vector<unsigned char>& bytes, std::uint64_t expected,
               std::string& error) {
  bytes.resize(expected);
  std::size_t got = 0;
  for (;;) {
    // A read into no space returns 0, just like the end of the file, so there must be room before
    // each call. A 100-byte file fills its buffer, gets 4096 bytes more, reads 0 and is cut back
    // to 100.
    if (got == bytes.size()) bytes.resize(bytes.size() + 4096);  // the file grew
    const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = std::strerror(errno);
      return false;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return true;
}

// Raw deflate (no zlib header), as ZIP entries hold it. Keeps the stored
// bytes when deflate does not make them smaller.
void Deflate(PackedData& packed, int level) {
  if (level == 0 || packed.bytes.empty()) return;
  z_stream stream{};
  if (deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK) return;
  // With room for the worst case, one Z_FINISH call can complete the stream.
  std::vector<unsigned char> out(deflateBound(&stream, packed.bytes.size()));
  stream.next_in = packed.bytes.data();
  stream.avail_in = static_cast<uInt>(packed.bytes.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  // A tie stays stored: 1000 bytes are replaced by 999, not by 1000.
  if (status == Z_STREAM_END && out.size() < packed.bytes.size()) {
    packed.bytes = std::move(out);
    packed.fDeflated = true;
  }
}

void Pack(const std::string& hostPath, int level, PackedData& packed) {
  host::FileStatus info;
  if (!host::Status(hostPath, info)) {
    packed.error = std::strerror(errno);
    return;
  }
  const int fd = host::OpenToRead(hostPath);
  if (fd < 0) {
    packed.error = std::strerror(errno);
    return;
  }
  if (ReadWhole(fd, packed.bytes, info.size, packed.error)) {
    packed.fPacked = true;
    packed.size = packed.bytes.size();
    packed.mtime = info.mtime;
    packed.mode = info.unixMode;
    packed.fReadOnly = info.fReadOnly;
    // Taken before Deflate, which may replace the bytes: the CRC covers the uncompressed data.
    packed.crc = static_cast<std::uint32_t>(
        crc32(crc32(0, nullptr, 0), packed.bytes.data(), static_cast<uInt>(packed.bytes.size())));
    Deflate(packed, level);
  } else if (packed.error.empty()) {
    packed.error = std::strerror(errno);
  }
  close(fd);
}

}  // namespace

std::vector<PackedData> PackFiles(const std::vector<std::string>& hostPaths, int level) {
  std::vector<PackedData> packed(hostPaths.size());
  std::vector<std::size_t> toPack;
  std::uint64_t budget = kMemoryBudget;
  for (std::size_t i = 0; i < hostPaths.size(); ++i) {
    host::FileStatus info;
    if (!host::Status(hostPaths[i], info)) {
      packed[i].error = std::strerror(errno);
      continue;
    }
    const std::uint64_t size = info.size;
    // A file that does not fit is passed over, not a stop: with 10 MiB left, a 20 MiB file is
    // skipped and a later 5 MiB one still packed.
    if (size <= kLargestPacked && size <= budget) {
      budget -= size;
      toPack.push_back(i);
    } else {
      packed[i].mtime = info.mtime;
      packed[i].mode = info.unixMode;
      packed[i].fReadOnly = info.fReadOnly;
      packed[i].size = size;
    }
  }
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t k; (k = next.fetch_add(1)) < toPack.size();) {
      Pack(hostPaths[toPack[k]], level, packed[toPack[k]]);
    }
  };
  // hardware_concurrency may return 0, hence the minimum of 1. The calling thread works too: three
  // files on eight processors start two threads.
  const std::size_t threadCount =
      std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), toPack.size());
  std::vector<std::thread> threads;
  for (std::size_t t = 1; t < threadCount; ++t) threads.emplace_back(work);
  work();
  // The threads use this function's locals by reference, so they must end before it returns.
  for (std::thread& thread : threads) thread.join();
  return packed;
}

}  // namespace talyzip
