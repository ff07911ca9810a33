#include "pack/archive_entries.h"

#include <cstdint>
#include <string_view>

#include "platform/dos_rules.h"

namespace talypack {

namespace {

// The archive is read from its start, as the machine reads files, keeping
// its last bytes, where the central directory lies; an archive longer than
// kReadLimit, or whose directory is longer than kTailBytes, is not read.
constexpr std::size_t kReadLimit = 256u * 1024 * 1024;
constexpr std::size_t kTailBytes = 4u * 1024 * 1024;
constexpr std::size_t kChunk = 64 * 1024;
constexpr std::size_t kEndRecord = 22;
constexpr std::size_t kLongestComment = 0xFFFF;

std::uint32_t Little(std::string_view bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) {
    value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  }
  return value;
}

}  // namespace

bool ReadArchiveEntries(dos::Machine& machine, const std::string& name,
                        std::vector<std::string>& entries) {
  dos::Handle handle;
  if (machine.OpenForRead(name, handle) != dos::kOk) return false;
  std::string tail;
  std::size_t total = 0;
  char chunk[kChunk];
  bool fRead = true;
  while (true) {
    std::size_t got = 0;
    if (machine.ReadFile(handle, chunk, kChunk, got) != dos::kOk) fRead = false;
    if (!fRead || got == 0) break;
    total += got;
    if (total > kReadLimit) {
      fRead = false;
      break;
    }
    tail.append(chunk, got);
    if (tail.size() > 2 * kTailBytes) tail.erase(0, tail.size() - kTailBytes);
  }
  machine.CloseFile(handle);
  if (!fRead || tail.size() < kEndRecord) return false;
  std::size_t tailStart = total - tail.size();
  // The end record, searched back over the longest comment it may have.
  std::size_t at = tail.size() - kEndRecord;
  std::size_t lowest =
      tail.size() > kEndRecord + kLongestComment ? tail.size() - kEndRecord - kLongestComment : 0;
  while (Little(tail, at, 4) != 0x06054b50) {
    if (at == lowest) return false;
    --at;
  }
  std::size_t count = Little(tail, at + 10, 2);
  std::size_t offset = Little(tail, at + 16, 4);
  if (offset < tailStart) return false;
  std::size_t entry = offset - tailStart;
  std::string_view bytes = tail;
  for (std::size_t i = 0; i < count; ++i) {
    if (entry + 46 > at || Little(bytes, entry, 4) != 0x02014b50) return false;
    std::size_t nameSize = Little(bytes, entry + 28, 2);
    std::size_t extra = Little(bytes, entry + 30, 2);
    std::size_t comment = Little(bytes, entry + 32, 2);
    if (entry + 46 + nameSize > at) return false;
    std::string entryName = dos::UpperName(bytes.substr(entry + 46, nameSize));
    for (char& c : entryName) {
      if (c == '/') c = '\\';
    }
    // A folder's own entry is no file of the list's.
    if (!entryName.empty() && entryName.back() != '\\') entries.push_back(std::move(entryName));
    entry += 46 + nameSize + extra + comment;
  }
  return true;
}

}  // namespace talypack
