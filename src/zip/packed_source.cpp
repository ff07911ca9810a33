#include "zip/packed_source.h"

#include <algorithm>
#include <cstring>

namespace talyzip {
namespace {

struct Reader {
  const PackedData* packed;
  std::size_t position = 0;
  zip_error_t error{};
};

zip_int64_t ReadPacked(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  auto* reader = static_cast<Reader*>(state);
  const PackedData& packed = *reader->packed;
  switch (command) {
    case ZIP_SOURCE_OPEN: reader->position = 0; return 0;
    case ZIP_SOURCE_READ: {
      const std::size_t count =
          std::min<std::size_t>(length, packed.bytes.size() - reader->position);
      std::memcpy(data, packed.bytes.data() + reader->position, count);
      reader->position += count;
      return static_cast<zip_int64_t>(count);
    }
    case ZIP_SOURCE_CLOSE: return 0;
    case ZIP_SOURCE_STAT: {
      if (length < sizeof(zip_stat_t)) return -1;
      auto* stat = static_cast<zip_stat_t*>(data);
      zip_stat_init(stat);
      stat->valid =
          ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC | ZIP_STAT_MTIME;
      stat->size = packed.size;
      stat->comp_size = packed.bytes.size();
      stat->comp_method = packed.fDeflated ? ZIP_CM_DEFLATE : ZIP_CM_STORE;
      stat->crc = packed.crc;
      stat->mtime = packed.mtime;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR: return zip_error_to_data(&reader->error, data, length);
    case ZIP_SOURCE_FREE:
      zip_error_fini(&reader->error);
      delete reader;
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                            ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default: zip_error_set(&reader->error, ZIP_ER_OPNOTSUPP, 0); return -1;
  }
}

}  // namespace

zip_source_t* PackedSource(const PackedData& packed, zip_error_t* error) {
  auto* reader = new Reader{&packed};
  zip_error_init(&reader->error);
  zip_source_t* source = zip_source_function_create(ReadPacked, reader, error);
  if (source == nullptr) {
    zip_error_fini(&reader->error);
    delete reader;
  }
  return source;
}

}  // namespace talyzip
