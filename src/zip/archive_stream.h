// A new archive written as one stream, without the ZIP library: each
// entry's local header, then its data as the packing pipeline gives it,
// then the central directory, gathered into large writes. The header goes
// out with the entry's sizes and CRC: it waits in the gathered bytes until
// the entry's data has followed it, and only an entry too large for them
// has its header written once more, in place. Each entry costs the record
// of its central directory entry and no more, where the library keeps
// about 0.6 KiB. The stream goes to a temporary file beside the archive,
// renamed to the archive's name once it is whole; a run that fails or is
// interrupted removes it.
#pragma once

#include <string>
#include <vector>

#include "zip/file_collection.h"
#include "zip/packed_source.h"
#include "zip/packing_pipeline.h"

namespace talyzip {

struct StreamEnding {
  bool fWritten = false;
  bool fInterrupted = false;
  bool fFileFailed = false;  // the observer was told why
  std::string writeError;    // why the archive could not be written
};

// Writes the pipeline's entries, the files in its order, into a new
// archive at hostPath (level for the flags of the deflated ones).
StreamEnding WriteNewArchive(const std::string& hostPath,
                             const std::vector<const SourceFile*>& files, PackingPipeline& pipeline,
                             int level, EntryObserver& observer);

}  // namespace talyzip
