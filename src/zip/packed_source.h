// A libzip data source over one entry of the packing pipeline: the library
// copies the bytes into the archive as they come, with the method, size and
// CRC given, and compresses nothing itself.
#pragma once

#include <zip.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "zip/packing_pipeline.h"

namespace talyzip {

// The compression bits of the general purpose flags of an entry deflated
// at the level.
std::uint16_t DeflateLevelBits(int level);

// Told what happens to the entries as they are written, in order.
class EntryObserver {
 public:
  virtual ~EntryObserver() = default;
  virtual void Began(std::size_t entry) = 0;
  virtual void Ended(std::size_t entry, bool deflated, const PackedTotals& totals) = 0;
  virtual void Failed(std::size_t entry, const std::string& reason, bool interrupted) = 0;
};

struct EntryWriting;

// What one entry's source knows. The library holds a source for every
// entry until the archive is written, so these lie in one array, in
// EntryWriting.
struct PackedReader {
  EntryWriting* writing;
  time_t mtime;  // as collected
  std::uint32_t entry;
  bool begun = false;
  bool ended = false;
  bool deflated = false;
};

// What the entries being stored share: where their bytes come from, who is
// told, the archive they go into.
struct EntryWriting {
  PackingPipeline* pipeline;
  EntryObserver* observer;
  int level;
  zip_t* zip;
  zip_uint64_t firstIndex;  // in the archive, of the pipeline's first entry
  // One per entry of the pipeline, sized before the first source is made.
  std::vector<PackedReader> readers;
  // Of the entry being written: the library writes one at a time.
  zip_error_t error{};
  ~EntryWriting() { zip_error_fini(&error); }
};

// The source of the pipeline's entry (mtime as collected); nullptr with
// error set on failure. writing outlives the source.
zip_source_t* PackedSource(EntryWriting& writing, std::size_t entry, time_t mtime,
                           zip_error_t* error);

}  // namespace talyzip
