// A libzip data source over one entry of the packing pipeline: the library
// copies the bytes into the archive as they come, with the method, size and
// CRC given, and compresses nothing itself.
#pragma once

#include <zip.h>

#include <cstdint>
#include <ctime>
#include <string>

#include "zip/packing_pipeline.h"

namespace talyzip {

// Told what happens to the entries as the library writes them, in order.
class EntryObserver {
 public:
  virtual ~EntryObserver() = default;
  virtual void Began(std::size_t entry) = 0;
  virtual void Ended(std::size_t entry, bool deflated, const PackedTotals& totals) = 0;
  virtual void Failed(std::size_t entry, const std::string& reason, bool interrupted) = 0;
};

// What storing one entry takes: where its bytes come from, who is told,
// and the entry it fills.
struct EntryJob {
  PackingPipeline* pipeline;
  EntryObserver* observer;
  std::size_t entry;   // in the pipeline
  std::uint64_t size;  // of the file as collected
  time_t mtime;
  int level;
  zip_t* zip;
  zip_uint64_t index;  // of the entry in the archive, as zip_file_add gives it
};

// Returns nullptr with error set on failure.
zip_source_t* PackedSource(const EntryJob& job, zip_error_t* error);

}  // namespace talyzip
