#include "zip/packed_source.h"

#include "zip/command_line.h"

namespace talyzip {

std::uint16_t DeflateLevelBits(int level) {
  switch (level) {
    case kLevelMaximum: return 0x0002;
    case kLevelFast: return 0x0004;
    case kLevelSuperFast: return 0x0006;
    default: return 0;
  }
}

namespace {

using Reader = PackedReader;

zip_int64_t Fail(Reader& reader, const std::string& reason, bool interrupted) {
  zip_error_set(&reader.writing->error, interrupted ? ZIP_ER_CANCELLED : ZIP_ER_READ, 0);
  reader.writing->observer->Failed(reader.entry, reason, interrupted);
  return -1;
}

// The first look at the entry: the library is about to write it. Whether
// it is deflated is known only now, so its method is set here, from inside
// zip_close. That rests on libzip's internal order, not on its documented
// interface: zip_close asks the entry's source for its stat first and only
// then reads the method from the entry's changes, the very record
// zip_set_file_compression writes (so in 1.7.3 and in libzip's current
// source). A libzip that read the method before asking would deflate the
// stored entries again; AFileDeflateCannotShrinkIsStoredWhateverItsSize
// (tests/zip) fails then.
zip_int64_t BeginEntry(Reader& reader) {
  EntryWriting& writing = *reader.writing;
  std::string reason;
  bool interrupted = false;
  if (!writing.pipeline->Begin(reader.entry, reader.deflated, reason, interrupted)) {
    return Fail(reader, reason, interrupted);
  }
  const zip_int32_t method = reader.deflated ? ZIP_CM_DEFLATE : ZIP_CM_STORE;
  const auto level = static_cast<zip_uint32_t>(reader.deflated ? writing.level : 0);
  if (zip_set_file_compression(writing.zip, writing.firstIndex + reader.entry, method, level) !=
      0) {
    return Fail(reader, zip_strerror(writing.zip), false);
  }
  reader.begun = true;
  writing.observer->Began(reader.entry);
  return 0;
}

zip_int64_t ReadPacked(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  // An abandoned archive frees its sources after the readers are gone.
  if (command == ZIP_SOURCE_FREE) return 0;
  auto& reader = *static_cast<Reader*>(state);
  switch (command) {
    case ZIP_SOURCE_OPEN:
    case ZIP_SOURCE_CLOSE:
      if (command == ZIP_SOURCE_CLOSE && reader.ended) {
        reader.writing->observer->Ended(reader.entry, reader.deflated,
                                        reader.writing->pipeline->Totals(reader.entry));
      }
      return 0;
    case ZIP_SOURCE_READ: {
      std::string reason;
      bool interrupted = false;
      const std::int64_t got = reader.writing->pipeline->Read(
          reader.entry, {static_cast<unsigned char*>(data), length}, reason, interrupted);
      if (got < 0) return Fail(reader, reason, interrupted);
      if (got == 0) reader.ended = true;
      return got;
    }
    case ZIP_SOURCE_STAT: {
      if (length < sizeof(zip_stat_t)) return -1;
      if (!reader.begun && BeginEntry(reader) < 0) return -1;
      auto* stat = static_cast<zip_stat_t*>(data);
      zip_stat_init(stat);
      stat->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_MTIME;
      stat->size = reader.writing->pipeline->SizeOf(reader.entry);
      stat->comp_method = reader.deflated ? ZIP_CM_DEFLATE : ZIP_CM_STORE;
      stat->mtime = reader.mtime;
      if (reader.ended) {
        const PackedTotals totals = reader.writing->pipeline->Totals(reader.entry);
        stat->valid |= ZIP_STAT_CRC | ZIP_STAT_COMP_SIZE;
        stat->size = totals.size;
        stat->crc = totals.crc;
        stat->comp_size = totals.packed;
      }
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_GET_FILE_ATTRIBUTES: {
      if (length < sizeof(zip_file_attributes_t)) return -1;
      auto* attributes = static_cast<zip_file_attributes_t*>(data);
      attributes->valid |= ZIP_FILE_ATTRIBUTES_GENERAL_PURPOSE_BIT_FLAGS;
      attributes->general_purpose_bit_mask = 0x0006;
      attributes->general_purpose_bit_flags =
          reader.deflated ? DeflateLevelBits(reader.writing->level) : 0;
      return 0;
    }
    case ZIP_SOURCE_ERROR: return zip_error_to_data(&reader.writing->error, data, length);
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                            ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                            ZIP_SOURCE_GET_FILE_ATTRIBUTES, -1);
    default: zip_error_set(&reader.writing->error, ZIP_ER_OPNOTSUPP, 0); return -1;
  }
}

}  // namespace

zip_source_t* PackedSource(EntryWriting& writing, std::size_t entry, time_t mtime,
                           zip_error_t* error) {
  Reader& reader = writing.readers.at(entry);
  reader = Reader{&writing, mtime, static_cast<std::uint32_t>(entry)};
  return zip_source_function_create(ReadPacked, &reader, error);
}

}  // namespace talyzip
