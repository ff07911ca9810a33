// The data of entries compressed ahead of writing, several files at once,
// so the archive is written at the speed of the disk rather than of one
// deflate stream.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace talyzip {

struct PackedData {
  // False when the file is too large to hold in memory: the library then
  // reads and compresses it itself while it writes the archive.
  bool fPacked = false;
  bool fDeflated = false;           // else stored as it is
  std::vector<unsigned char> bytes;  // the data as it goes into the archive
  std::uint64_t size = 0;           // of the file
  std::uint32_t crc = 0;
  std::time_t mtime = 0;
  std::uint32_t mode = 0;  // the Unix mode bits a ZIP entry records
  bool fReadOnly = false;
  std::string error;  // why the file could not be read; empty on success
};

// Reads and compresses the files with raw deflate at the level (0 stores),
// on up to one thread per processor. Small files are packed while the sum
// of their sizes stays within the memory budget; the rest are left unpacked.
std::vector<PackedData> PackFiles(const std::vector<std::string>& hostPaths, int level);

}  // namespace talyzip
