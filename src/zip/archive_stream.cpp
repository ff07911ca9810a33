/*
 * WriteNewArchive creates a temporary file and hands its descriptor to a StreamWriter, which takes
 * the entries from the pipeline in order while Gathered buffers the bytes and keeps the position
 * in the archive. An entry's header goes out with blank sizes, its data is read straight into the
 * buffer, and the totals are then patched into the header. A Written record for each finished
 * entry carries what the central directory repeats after the last one. Failures come up as false
 * with the reason in StreamEnding, from which WriteNewArchive decides whether the temporary file
 * is moved into place or removed.
 */
#include "zip/archive_stream.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

#include "zip/dos_time.h"
#include "zip/host_files.h"
#include "zip/interruption.h"
#include "zip/name_encoding.h"

namespace talyzip {
namespace {

constexpr std::size_t kGatherBytes = 1 << 20;
// This value and the next double as the markers for a number kept in a zip64 field, so a size of
// exactly 0xFFFFFFFF needs zip64 as well; hence the tests with >= below.
constexpr std::uint32_t kMost32 = 0xFFFFFFFF;
constexpr std::uint16_t kMost16 = 0xFFFF;
constexpr std::uint16_t kMadeByUnix = 3 << 8 | 63;  // as libzip writes it
constexpr std::uint16_t kUtf8Name = 0x0800;
constexpr std::uint16_t kZip64Version = 45;

// What the central directory needs of an entry written.
struct Written {
  // Borrowed from the caller: name and mode are read again for the central directory, so the files
  // must outlive the writer.
  const SourceFile* file;
  std::uint64_t offset;  // of its local header
  std::uint64_t size;
  std::uint64_t packed;
  std::uint32_t crc;
  std::uint32_t stamp;  // DOS date and time
  std::uint16_t flags;
  std::uint16_t method;
};

bool IsAscii(const char* name) {
  for (; *name != '\0'; ++name) {
    // char may be signed, and a byte such as 0xC3 would then compare as -61 and pass for ASCII.
    if (static_cast<unsigned char>(*name) >= 0x80) return false;
  }
  return true;
}

std::uint16_t NameFlags(const char* name) {
  return !IsAscii(name) && LooksLikeUtf8(name) ? kUtf8Name : 0;
}

// The bytes of the archive from `start` on, held until they make a large
// write.
class Gathered {
 public:
  explicit Gathered(int fd) : fd_(fd) { bytes_.reserve(kGatherBytes); }

  std::uint64_t Position() const { return start_ + bytes_.size(); }

  // ZIP numbers are little-endian whatever the host: 0x1234 becomes 34, then 12. Put32 and Put64
  // build on this order.
  void Put16(std::uint16_t value) {
    bytes_.push_back(static_cast<char>(value));
    bytes_.push_back(static_cast<char>(value >> 8));
  }
  void Put32(std::uint32_t value) {
    Put16(static_cast<std::uint16_t>(value));
    Put16(static_cast<std::uint16_t>(value >> 16));
  }
  void Put64(std::uint64_t value) {
    Put32(static_cast<std::uint32_t>(value));
    Put32(static_cast<std::uint32_t>(value >> 32));
  }
  void PutBytes(const char* bytes, std::size_t size) {
    bytes_.insert(bytes_.end(), bytes, bytes + size);
  }

  // Room for at least `want` bytes at the end, written through first when
  // the gathered bytes have grown large; false when that write failed.
  bool Room(std::size_t want) {
    // Gathered bytes leave together, so what is put between two calls of Room stays in one piece;
    // Patch relies on that to find a header wholly here or wholly in the file. An empty buffer
    // passes whatever is wanted, since writing it would free nothing.
    if (bytes_.size() + want <= kGatherBytes || bytes_.empty()) return true;
    return Write();
  }
  // The free space behind the gathered bytes, for up to `most` bytes read
  // into it; Took says how many.
  std::span<unsigned char> Space(std::size_t most) {
    // Once Room(64 * 1024) has succeeded, the space fits into the reserved 1 MiB and the resize
    // moves no bytes. The 64 KiB floor gives a usable span even without that call.
    const std::size_t free = std::max<std::size_t>(kGatherBytes - bytes_.size(), 64 * 1024);
    spaceFrom_ = bytes_.size();
    bytes_.resize(bytes_.size() + std::min(free, most));
    return {reinterpret_cast<unsigned char*>(bytes_.data() + spaceFrom_),
            bytes_.size() - spaceFrom_};
  }
  // Cuts off the part left unfilled; otherwise zero bytes would stand between this data and what
  // follows.
  void Took(std::size_t count) { bytes_.resize(spaceFrom_ + count); }

  // Overwrites bytes written before at the position, in the gathered bytes
  // when they are still here, else in the file.
  bool Patch(std::uint64_t at, const std::vector<char>& patch) {
    if (at >= start_) {
      std::memcpy(bytes_.data() + (at - start_), patch.data(), patch.size());
      return true;
    }
    return host::WriteAt(fd_, patch.data(), patch.size(), at) || Failed();
  }

  bool Write() {
    if (bytes_.empty()) return true;
    if (!host::WriteAt(fd_, bytes_.data(), bytes_.size(), start_)) return Failed();
    start_ += bytes_.size();
    bytes_.clear();
    return true;
  }

  const std::string& Error() const { return error_; }

 private:
  bool Failed() {
    error_ = std::strerror(errno);
    return false;
  }

  int fd_;
  std::uint64_t start_ = 0;  // of the first gathered byte, in the file
  std::vector<char> bytes_;
  std::size_t spaceFrom_ = 0;
  std::string error_;
};

// The CRC and sizes of a local header, its bytes from the 14th on; with
// zip64 the sizes are in the extra field, and here 0xFFFFFFFF.
std::vector<char> SizesOf(const Written& entry, bool zip64) {
  std::vector<char> bytes;
  for (const std::uint32_t value :
       {entry.crc, zip64 ? kMost32 : static_cast<std::uint32_t>(entry.packed),
        zip64 ? kMost32 : static_cast<std::uint32_t>(entry.size)}) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(value >> (8 * i)));
  }
  return bytes;
}

std::vector<char> Zip64Sizes(const Written& entry) {
  std::vector<char> bytes;
  // Plain size first here, whereas the local header's 32-bit fields have the packed size first.
  for (const std::uint64_t value : {entry.size, entry.packed}) {
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<char>(value >> (8 * i)));
  }
  return bytes;
}

void PutLocalHeader(Gathered& out, const Written& entry, bool zip64, std::size_t nameLength) {
  out.Put32(0x04034B50);
  // The version a reader needs: 4.5 for zip64, 2.0 for deflate, 1.0 for stored data.
  out.Put16(zip64 ? kZip64Version : entry.method == 8 ? 20 : 10);
  out.Put16(entry.flags);
  out.Put16(entry.method);
  out.Put32(entry.stamp);  // time, then date
  out.Put32(0);            // CRC and sizes, put in once known
  out.Put32(zip64 ? kMost32 : 0);
  out.Put32(zip64 ? kMost32 : 0);
  out.Put16(static_cast<std::uint16_t>(nameLength));
  // Two bytes of tag, two of length and two 8-byte sizes. The room is set aside now, as nothing
  // can be inserted once the data follows.
  out.Put16(zip64 ? 20 : 0);
  out.PutBytes(entry.file->EntryName(), nameLength);
  if (zip64) {
    out.Put16(0x0001);
    out.Put16(16);
    out.Put64(0);
    out.Put64(0);
  }
}

void PutCentralHeader(Gathered& out, const Written& entry) {
  const std::size_t nameLength = std::strlen(entry.file->EntryName());
  const bool bigSize = entry.size >= kMost32, bigPacked = entry.packed >= kMost32,
             bigOffset = entry.offset >= kMost32;
  // Each value too large for its 32-bit field takes eight bytes: a 5 GiB entry packed to 1 GiB at
  // offset 0 has one, so extra is 8 and the whole field, with tag and length, 12.
  const std::uint16_t extra = static_cast<std::uint16_t>(8 * (bigSize + bigPacked + bigOffset));
  out.Put32(0x02014B50);
  out.Put16(kMadeByUnix);
  // The listed file size counts too, because it gave the local header its zip64 field even if
  // fewer bytes were read in the end.
  out.Put16(extra > 0 || entry.file->size >= kMost32 ? kZip64Version : entry.method == 8 ? 20 : 10);
  out.Put16(entry.flags);
  out.Put16(entry.method);
  out.Put32(entry.stamp);
  out.Put32(entry.crc);
  out.Put32(bigPacked ? kMost32 : static_cast<std::uint32_t>(entry.packed));
  out.Put32(bigSize ? kMost32 : static_cast<std::uint32_t>(entry.size));
  out.Put16(static_cast<std::uint16_t>(nameLength));
  out.Put16(extra > 0 ? static_cast<std::uint16_t>(4 + extra) : 0);
  out.Put16(0);  // comment
  out.Put16(0);  // disk
  out.Put16(0);  // internal attributes
  // The Unix mode fills the upper half, the DOS read-only bit is the lowest: mode 0100444 with
  // fReadOnly set gives 0x81240001.
  out.Put32((entry.file->mode & 0xFFFF) << 16 | (entry.file->fReadOnly ? 0x01u : 0u));
  out.Put32(bigOffset ? kMost32 : static_cast<std::uint32_t>(entry.offset));
  out.PutBytes(entry.file->EntryName(), nameLength);
  if (extra > 0) {
    out.Put16(0x0001);
    out.Put16(extra);
    // The order is fixed, and a value is present just when its 32-bit field holds the marker; a
    // reader tells them apart by that.
    if (bigSize) out.Put64(entry.size);
    if (bigPacked) out.Put64(entry.packed);
    if (bigOffset) out.Put64(entry.offset);
  }
}

void PutEnd(Gathered& out, std::uint64_t entries, std::uint64_t directoryAt,
            std::uint64_t directorySize) {
  // With 65535 entries the 16-bit count would equal its marker, so zip64 begins there and not at
  // 65536.
  const bool zip64 = entries >= kMost16 || directoryAt >= kMost32 || directorySize >= kMost32;
  if (zip64) {
    // Taken before the record's signature, since the locator below has to point to its first byte.
    const std::uint64_t recordAt = out.Position();
    out.Put32(0x06064B50);
    out.Put64(44);
    out.Put16(kMadeByUnix);
    out.Put16(kZip64Version);
    out.Put32(0);
    out.Put32(0);
    out.Put64(entries);
    out.Put64(entries);
    out.Put64(directorySize);
    out.Put64(directoryAt);
    out.Put32(0x07064B50);
    out.Put32(0);
    out.Put64(recordAt);
    out.Put32(1);
  }
  out.Put32(0x06054B50);
  out.Put16(0);
  out.Put16(0);
  const auto count = static_cast<std::uint16_t>(zip64 ? kMost16 : entries);
  out.Put16(count);
  out.Put16(count);
  out.Put32(directorySize >= kMost32 ? kMost32 : static_cast<std::uint32_t>(directorySize));
  out.Put32(zip64 ? kMost32 : static_cast<std::uint32_t>(directoryAt));
  out.Put16(0);
}

class StreamWriter {
 public:
  StreamWriter(int fd, PackingPipeline& pipeline, int level, EntryObserver& observer)
      : out_(fd), pipeline_(pipeline), level_(level), observer_(observer) {}

  // Every entry, then the central directory.
  StreamEnding Write(const std::vector<const SourceFile*>& files) {
    StreamEnding ending;
    written_.reserve(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
      if (Interrupted()) {
        ending.fInterrupted = true;
        return ending;
      }
      if (!WriteEntry(i, *files[i], ending)) return ending;
    }
    const std::uint64_t directoryAt = out_.Position();
    for (const Written& entry : written_) {
      // The fixed part, the longest name a 16-bit length allows, and a zip64 field of 4 + 3 * 8
      // bytes.
      if (!out_.Room(46 + 0xFFFF + 28)) return WriteFailed(ending);
      PutCentralHeader(out_, entry);
    }
    // The zip64 record, its locator and the plain end record: 56 + 20 + 22 bytes.
    if (!out_.Room(98)) return WriteFailed(ending);
    PutEnd(out_, written_.size(), directoryAt, out_.Position() - directoryAt);
    if (!out_.Write()) return WriteFailed(ending);
    ending.fWritten = true;
    return ending;
  }

 private:
  StreamEnding& WriteFailed(StreamEnding& ending) {
    ending.writeError = out_.Error();
    return ending;
  }

  // Returns false so that WriteEntry can pass it straight on. One of the two flags is set, which
  // tells an interruption from an unreadable file.
  bool FileFailed(std::size_t index, const std::string& reason, bool interrupted,
                  StreamEnding& ending) {
    observer_.Failed(index, reason, interrupted);
    ending.fInterrupted = interrupted;
    ending.fFileFailed = !interrupted;
    return false;
  }

  bool WriteEntry(std::size_t index, const SourceFile& file, StreamEnding& ending) {
    std::string reason;
    bool interrupted = false;
    bool deflated = false;
    // Begin comes before the header because the header names the method; a file that fails here
    // leaves no header behind.
    if (!pipeline_.Begin(index, deflated, reason, interrupted)) {
      return FileFailed(index, reason, interrupted, ending);
    }
    const std::size_t nameLength = std::strlen(file.EntryName());
    const bool zip64 = file.size >= kMost32;
    if (!out_.Room(30 + nameLength + 20)) {
      WriteFailed(ending);
      return false;
    }
    Written entry{&file,
                  out_.Position(),
                  0,
                  0,
                  0,
                  DosStamp(file.mtime),
                  static_cast<std::uint16_t>(NameFlags(file.EntryName()) |
                                             (deflated ? DeflateLevelBits(level_) : 0)),
                  static_cast<std::uint16_t>(deflated ? 8 : 0)};
    PutLocalHeader(out_, entry, zip64, nameLength);
    observer_.Began(index);
    for (;;) {
      if (!out_.Room(64 * 1024)) {
        WriteFailed(ending);
        return false;
      }
      // One byte more than the listed size, so that an empty file still offers a span to read
      // into.
      const std::span<unsigned char> space = out_.Space(file.size + 1);
      const std::int64_t got = pipeline_.Read(index, space, reason, interrupted);
      out_.Took(got > 0 ? static_cast<std::size_t>(got) : 0);
      if (got < 0) return FileFailed(index, reason, interrupted, ending);
      if (got == 0) break;
    }
    const PackedTotals totals = pipeline_.Totals(index);
    entry.size = totals.size;
    entry.packed = totals.packed;
    entry.crc = totals.crc;
    // The zip64 sizes follow the extra field's tag and length, after the name.
    const std::uint64_t zip64SizesAt = entry.offset + 30 + nameLength + 4;
    // The CRC stands 14 bytes into the header, after signature, version, flags, method and stamp:
    // 4 + 2 + 2 + 2 + 4.
    if (!out_.Patch(entry.offset + 14, SizesOf(entry, zip64)) ||
        (zip64 && !out_.Patch(zip64SizesAt, Zip64Sizes(entry)))) {
      WriteFailed(ending);
      return false;
    }
    written_.push_back(entry);
    observer_.Ended(index, deflated, totals);
    return true;
  }

  Gathered out_;
  PackingPipeline& pipeline_;
  const int level_;
  EntryObserver& observer_;
  std::vector<Written> written_;
};

}  // namespace

StreamEnding WriteNewArchive(const std::string& hostPath,
                             const std::vector<const SourceFile*>& files, PackingPipeline& pipeline,
                             int level, EntryObserver& observer) {
  std::string temporary;
  const int fd = host::CreateBeside(hostPath, temporary);
  if (fd < 0) {
    StreamEnding ending;
    ending.writeError = std::strerror(errno);
    return ending;
  }
  StreamEnding ending;
  try {
    ending = StreamWriter(fd, pipeline, level, observer).Write(files);
  } catch (const std::bad_alloc&) {
    ending = StreamEnding{};
    ending.writeError = "out of memory";
  }
  // close can report a write error held back until now. It runs after a failure too, but then the
  // reason already recorded is kept.
  if (close(fd) != 0 && ending.fWritten) {
    ending.fWritten = false;
    ending.writeError = std::strerror(errno);
  }
  if (ending.fWritten && !host::MoveOver(temporary, hostPath)) {
    ending.fWritten = false;
    ending.writeError = std::strerror(errno);
  }
  if (!ending.fWritten) {
    std::error_code ignored;
    // The overload with an error code does not throw when the removal fails, so the recorded
    // reason still reaches the caller.
    std::filesystem::remove(host::FileSystemPath(temporary), ignored);
  }
  return ending;
}

}  // namespace talyzip
