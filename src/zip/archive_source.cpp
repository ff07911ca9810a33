#include "zip/archive_source.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>
#include <vector>

#include "zip/host_files.h"

namespace talyzip {
namespace {

constexpr std::size_t kBufferBytes = 64 * 1024;
// What the new archive gathers before it is written: libzip writes each
// entry's header, its data and the header again once the sizes are known,
// a few system calls per entry, which for many small files make the
// writing, not the compression, what the run waits for.
constexpr std::size_t kGatherBytes = 1 << 20;

struct Layer {
  zip_source_t* file = nullptr;  // libzip's source over the path: its writing and its status
  std::string hostPath;
  zip_error_t error;
  int fd = -1;               // the archive as read, while open
  std::uint64_t offset = 0;  // where the next read begins
  std::vector<char> buffer;  // the bytes from bufferStart on, as last read
  std::uint64_t bufferStart = 0;
  bool fFileReading = false;  // the file source is open for reading, to clone from
  // Where libzip writes next. Its writes are gathered: the bytes from
  // gatheredAt on are held in gathered and not yet given to the file
  // source, whose own position is fileAt; a write into or right after them
  // joins them, one elsewhere writes them first.
  zip_int64_t writeAt = 0;
  std::vector<char> gathered;
  zip_int64_t gatheredAt = 0;
  zip_int64_t fileAt = 0;
};

// The file source's error as this source's, and -1.
zip_int64_t FailedBelow(Layer& layer) {
  zip_error_t* below = zip_source_error(layer.file);
  zip_error_set(&layer.error, zip_error_code_zip(below), zip_error_code_system(below));
  return -1;
}

zip_int64_t Result(Layer& layer, zip_int64_t result) {
  return result < 0 ? FailedBelow(layer) : result;
}

void EndFileReading(Layer& layer) {
  if (layer.fFileReading) zip_source_close(layer.file);
  layer.fFileReading = false;
}

void StartWriting(Layer& layer, zip_int64_t at) {
  layer.writeAt = layer.gatheredAt = layer.fileAt = at;
  layer.gathered.clear();
}

zip_int64_t Seek(Layer& layer, void* data, zip_uint64_t length) {
  zip_stat_t stat;
  if (zip_source_stat(layer.file, &stat) < 0) return FailedBelow(layer);
  const zip_uint64_t size = (stat.valid & ZIP_STAT_SIZE) != 0 ? stat.size : 0;
  const zip_int64_t to =
      zip_source_seek_compute_offset(layer.offset, size, data, length, &layer.error);
  if (to < 0) return -1;
  layer.offset = static_cast<std::uint64_t>(to);
  return 0;
}

zip_int64_t Open(Layer& layer) {
  layer.fd = host::OpenToRead(layer.hostPath);
  if (layer.fd < 0) {
    zip_error_set(&layer.error, ZIP_ER_OPEN, errno);
    return -1;
  }
  layer.offset = 0;
  layer.buffer.clear();
  return 0;
}

zip_int64_t Close(Layer& layer) {
  if (layer.fd >= 0) close(layer.fd);
  layer.fd = -1;
  layer.buffer.clear();
  return 0;
}

// Reads at the offset, as one read of the file would: the count (0 at the
// end), or -1 with the error set.
zip_int64_t ReadFile(Layer& layer, void* data, std::size_t length, std::uint64_t offset) {
  const std::int64_t got = host::ReadAt(layer.fd, data, length, offset);
  if (got < 0) zip_error_set(&layer.error, ZIP_ER_READ, errno);
  return got;
}

// Served from the buffer, which holds the next bytes whenever the reads go
// on from where the last one ended or stay near it, as the copying of one
// entry after another does.
zip_int64_t Read(Layer& layer, void* data, zip_uint64_t length) {
  const std::uint64_t end = layer.bufferStart + layer.buffer.size();
  if (layer.offset < layer.bufferStart || layer.offset >= end) {
    if (length >= kBufferBytes) {
      const zip_int64_t got = ReadFile(layer, data, length, layer.offset);
      if (got > 0) layer.offset += static_cast<std::uint64_t>(got);
      return got;
    }
    layer.buffer.resize(kBufferBytes);
    const zip_int64_t got = ReadFile(layer, layer.buffer.data(), kBufferBytes, layer.offset);
    layer.buffer.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    layer.bufferStart = layer.offset;
    if (got <= 0) return got;
  }
  const std::size_t from = static_cast<std::size_t>(layer.offset - layer.bufferStart);
  const std::size_t count = std::min<std::size_t>(length, layer.buffer.size() - from);
  std::memcpy(data, layer.buffer.data() + from, count);
  layer.offset += count;
  return static_cast<zip_int64_t>(count);
}

// A copy that keeps the first bytes of the archive as they are, by cloning
// them where the file system can: the file source clones from its own
// reading of the file, which is opened for it.
zip_int64_t BeginCloning(Layer& layer, zip_uint64_t keptBytes) {
  if (zip_source_open(layer.file) < 0) return FailedBelow(layer);
  layer.fFileReading = true;
  if (zip_source_begin_write_cloning(layer.file, keptBytes) == 0) {
    StartWriting(layer, static_cast<zip_int64_t>(keptBytes));
    return 0;
  }
  FailedBelow(layer);
  EndFileReading(layer);
  return -1;
}

// An archive left without entries is removed, as the file source does.
zip_int64_t Remove(Layer& layer) {
  std::error_code failure;
  std::filesystem::remove(host::FileSystemPath(layer.hostPath), failure);
  if (!failure) return 0;
  zip_error_set(&layer.error, ZIP_ER_REMOVE, failure.value());
  return -1;
}

// Gives the gathered bytes to the file source: 0, or -1 with the error set.
zip_int64_t WriteGathered(Layer& layer) {
  if (layer.gathered.empty()) return 0;
  if (layer.fileAt != layer.gatheredAt &&
      zip_source_seek_write(layer.file, layer.gatheredAt, SEEK_SET) < 0) {
    return FailedBelow(layer);
  }
  const auto size = static_cast<zip_int64_t>(layer.gathered.size());
  const zip_int64_t written =
      zip_source_write(layer.file, layer.gathered.data(), layer.gathered.size());
  if (written < 0) return FailedBelow(layer);
  if (written != size) {
    zip_error_set(&layer.error, ZIP_ER_WRITE, 0);
    return -1;
  }
  layer.fileAt = layer.gatheredAt + size;
  layer.gatheredAt = layer.fileAt;
  layer.gathered.clear();
  return 0;
}

// Writes straight through to the file source, at writeAt.
zip_int64_t WriteThrough(Layer& layer, const void* data, zip_uint64_t length) {
  if (layer.fileAt != layer.writeAt &&
      zip_source_seek_write(layer.file, layer.writeAt, SEEK_SET) < 0) {
    return FailedBelow(layer);
  }
  const zip_int64_t written = zip_source_write(layer.file, data, length);
  if (written < 0) return FailedBelow(layer);
  layer.writeAt += written;
  layer.fileAt = layer.gatheredAt = layer.writeAt;
  return written;
}

zip_int64_t Write(Layer& layer, const void* data, zip_uint64_t length) {
  const zip_int64_t gatheredEnd =
      layer.gatheredAt + static_cast<zip_int64_t>(layer.gathered.size());
  const bool fJoins = layer.writeAt >= layer.gatheredAt && layer.writeAt <= gatheredEnd;
  const std::size_t from = fJoins ? static_cast<std::size_t>(layer.writeAt - layer.gatheredAt) : 0;
  if (!fJoins || from + length > kGatherBytes) {
    if (WriteGathered(layer) < 0) return -1;
    layer.gatheredAt = layer.writeAt;
    if (length >= kGatherBytes) return WriteThrough(layer, data, length);
    return Write(layer, data, length);
  }
  // Taken once, whole, so that gathering never allocates again; without
  // the memory for it the bytes go straight through.
  if (layer.gathered.capacity() < kGatherBytes) {
    try {
      layer.gathered.reserve(kGatherBytes);
    } catch (const std::bad_alloc&) {
      return WriteThrough(layer, data, length);
    }
  }
  if (layer.gathered.size() < from + length) layer.gathered.resize(from + length);
  std::memcpy(layer.gathered.data() + from, data, length);
  layer.writeAt += static_cast<zip_int64_t>(length);
  return static_cast<zip_int64_t>(length);
}

zip_int64_t SeekWrite(Layer& layer, void* data, zip_uint64_t length) {
  auto* args = ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, data, length, &layer.error);
  if (args == nullptr) return -1;
  if (args->whence == SEEK_SET || args->whence == SEEK_CUR) {
    const zip_int64_t to = (args->whence == SEEK_SET ? 0 : layer.writeAt) + args->offset;
    if (to < 0) {
      zip_error_set(&layer.error, ZIP_ER_INVAL, 0);
      return -1;
    }
    layer.writeAt = to;
    return 0;
  }
  // From the end: the file source knows it once it has every byte.
  if (WriteGathered(layer) < 0) return -1;
  if (zip_source_seek_write(layer.file, args->offset, args->whence) < 0) return FailedBelow(layer);
  layer.writeAt = layer.fileAt = layer.gatheredAt = zip_source_tell_write(layer.file);
  return layer.writeAt < 0 ? FailedBelow(layer) : 0;
}

zip_int64_t Serve(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  Layer& layer = *static_cast<Layer*>(state);
  switch (command) {
    case ZIP_SOURCE_OPEN: return Open(layer);
    case ZIP_SOURCE_READ: return Read(layer, data, length);
    case ZIP_SOURCE_SEEK: return Seek(layer, data, length);
    case ZIP_SOURCE_TELL: return static_cast<zip_int64_t>(layer.offset);
    case ZIP_SOURCE_CLOSE: return Close(layer);
    case ZIP_SOURCE_STAT:
      if (length < sizeof(zip_stat_t)) return -1;
      if (zip_source_stat(layer.file, static_cast<zip_stat_t*>(data)) < 0)
        return FailedBelow(layer);
      return sizeof(zip_stat_t);
    case ZIP_SOURCE_BEGIN_WRITE:
      StartWriting(layer, 0);
      return Result(layer, zip_source_begin_write(layer.file));
    case ZIP_SOURCE_BEGIN_WRITE_CLONING: return BeginCloning(layer, length);
    case ZIP_SOURCE_WRITE: return Write(layer, data, length);
    case ZIP_SOURCE_SEEK_WRITE: return SeekWrite(layer, data, length);
    case ZIP_SOURCE_TELL_WRITE: return layer.writeAt;
    case ZIP_SOURCE_COMMIT_WRITE:
      if (WriteGathered(layer) < 0) return -1;
      layer.fFileReading = false;  // the commit ends the file source's reading itself
      return Result(layer, zip_source_commit_write(layer.file));
    case ZIP_SOURCE_ROLLBACK_WRITE:
      layer.gathered.clear();
      zip_source_rollback_write(layer.file);
      EndFileReading(layer);
      return 0;
    case ZIP_SOURCE_REMOVE: return Remove(layer);
    case ZIP_SOURCE_ACCEPT_EMPTY: return 0;  // an empty file is no archive, as for the file source
    case ZIP_SOURCE_ERROR: return zip_error_to_data(&layer.error, data, length);
    case ZIP_SOURCE_FREE:
      Close(layer);
      EndFileReading(layer);
      zip_source_free(layer.file);
      zip_error_fini(&layer.error);
      delete &layer;
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(
          ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR,
          ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_SUPPORTS,
          ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_BEGIN_WRITE_CLONING, ZIP_SOURCE_WRITE,
          ZIP_SOURCE_SEEK_WRITE, ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_COMMIT_WRITE,
          ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_REMOVE, ZIP_SOURCE_ACCEPT_EMPTY, -1);
    default: zip_error_set(&layer.error, ZIP_ER_OPNOTSUPP, 0); return -1;
  }
}

}  // namespace

zip_source_t* ArchiveSource(const std::string& hostPath, zip_error_t* error) {
  zip_source_t* file = zip_source_file_create(hostPath.c_str(), 0, -1, error);
  if (file == nullptr) return nullptr;
  auto* layer = new Layer;
  layer->file = file;
  layer->hostPath = hostPath;
  zip_error_init(&layer->error);
  zip_source_t* source = zip_source_function_create(Serve, layer, error);
  if (source == nullptr) {
    zip_source_free(file);
    zip_error_fini(&layer->error);
    delete layer;
  }
  return source;
}

}  // namespace talyzip
