// A file's scan made apart from the run, into a record, and its replay into
// the run. The scan reads the file's bytes from a scan's first state (the
// four flags clear) and records, in order, what it hands on: each name with
// its kind, the lines it read and the flags at the file's end. Replayed at a
// file whose scan starts with the flags clear, the record hands the run the
// same names in the same order, the same count and the same flags as the
// scan of the file in the run would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "base/text_file.h"
#include "scan/file_list.h"
#include "scan/line_scanner.h"

namespace talypack {

// What the scan of one file found, made where the file was read, which may
// be ahead of the run on another thread.
struct ScanRecord {
  static constexpr std::size_t kRoom = 2000;
  static constexpr int kWhereNamed = -1;
  std::uint32_t lines = 0;    // lines the scan read
  std::uint8_t endState = 0;  // the scan's state at the file's end
  std::uint16_t size = 0;     // bytes[0..size) hold what the scan found
  // Where the file was read: kWhereNamed, or the index of the unit folder
  // that held it.
  int folder = kWhereNamed;
  char bytes[kRoom];
};

// Yes when no flag carries a comment, a list or a clause into the next line.
bool FlagsClear(const ScanState& state);

// Scans the bytes as a text file into the record (its folder left as it
// is); no when the record has no room for all it found. Safe to run on
// several threads at once, each with its own record.
bool ScanIntoRecord(std::string_view bytes, ScanRecord& record);

// Reads the next piece of a text in at at, at most room bytes, fewer only
// at its end: yes with got, no when it cannot be read.
using PieceReader = std::function<bool(char* at, std::size_t room, std::size_t& got)>;

// The same scan for a text read in pieces into the text's buffer; no also
// when a piece cannot be read.
bool ScanPiecesIntoRecord(TextInPieces& text, const PieceReader& readPiece, ScanRecord& record);

// Asks for the places in the list's index that the replay of the record
// will look at, a record ahead, so that they have come from memory when it
// does: a large list's index lies beyond the caches.
void PrefetchPlaces(const ScanRecord& record, const FileList& list);

// Hands the recorded names to the list, in order, adds the recorded lines to
// TotalLines and takes the recorded flags.
void ReplayRecord(const ScanRecord& record, ScanState& state, FileList& list);

}  // namespace talypack
