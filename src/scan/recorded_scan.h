// A file's scan made apart from the run, into a record, and its replay into
// the run. The scan reads the file's bytes from a scan's first state (the
// four flags clear) and records, in order, what it hands on: each name with
// its kind, the lines it read and the flags at the file's end. Replayed at a
// file whose scan starts with the flags clear, the record hands the run the
// same names in the same order, the same count and the same flags as the
// scan of the file in the run would.
#pragma once

#include <string_view>

#include "platform/dos.h"
#include "scan/file_list.h"
#include "scan/line_scanner.h"

namespace talypack {

// Yes when no flag carries a comment, a list or a clause into the next line.
bool FlagsClear(const ScanState& state);

// The machine's FileScanner: scans the bytes as a text file into the record;
// no when the record has no room for all it found.
bool ScanIntoRecord(std::string_view bytes, dos::ScanRecord& record);

// Hands the recorded names to the list, in order, adds the recorded lines to
// TotalLines and takes the recorded flags.
void ReplayRecord(const dos::ScanRecord& record, ScanState& state, FileList& list);

}  // namespace talypack
