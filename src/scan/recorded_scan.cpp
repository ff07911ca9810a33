#include "scan/recorded_scan.h"

#include <cstdint>
#include <cstring>

#include "base/text_file.h"

namespace talypack {

namespace {

// What a record holds: entries of a kind byte, a flag byte, a length byte,
// the hash of the name (four bytes) and the name's bytes. Every kind of
// name the scanner hands on has a kind of its own here: a file for the list,
// already as the list stores it, with the hash its index finds it by (the
// flag byte tells an explicit one), or a linked file as cut (the flag byte
// holds its LinkedKind, the hash is unused). The scan made apart from the
// run thereby does the per-name work too, and the run's replay only looks
// the names up and appends them.
enum class EntryKind : std::uint8_t { kFile = 1, kLinked = 2 };
constexpr std::uint8_t kExplicitBit = 1;
constexpr std::size_t kHashBytes = sizeof(std::uint32_t);
constexpr std::size_t kEntryHead = 3 + kHashBytes;

enum FlagBit : std::uint8_t {
  kInIncludeList = 1,
  kInBrace = 2,
  kInParen = 4,
  kInUses = 8,
};

std::uint8_t PackFlags(const ScanState& state) {
  return static_cast<std::uint8_t>((state.fInIncludeList ? kInIncludeList : 0) |
                                   (state.fInBrace ? kInBrace : 0) |
                                   (state.fInParen ? kInParen : 0) | (state.fInUses ? kInUses : 0));
}

void UnpackFlags(std::uint8_t flags, ScanState& state) {
  state.fInIncludeList = (flags & kInIncludeList) != 0;
  state.fInBrace = (flags & kInBrace) != 0;
  state.fInParen = (flags & kInParen) != 0;
  state.fInUses = (flags & kInUses) != 0;
}

// The sink of a scan apart from the run: appends each name to the record,
// and remembers when one had no room.
class RecordingSink final : public NameSink {
 public:
  explicit RecordingSink(ScanRecord& record) : record_(record) {}

  void AddFile(const ShortText& name, bool fExplicit) override {
    // A name the list refuses is left out of the record: its replay would
    // add nothing.
    if (!NormaliseListedName(name, fExplicit, stored_)) return;
    Append(EntryKind::kFile, fExplicit ? kExplicitBit : 0, stored_.View(),
           HashOfStoredName(stored_.View()));
  }

  void AddLinked(LinkedKind kind, const ShortText& name) override {
    Append(EntryKind::kLinked, static_cast<std::uint8_t>(kind), name.View(), 0);
  }

  bool fFull = false;

 private:
  void Append(EntryKind kind, std::uint8_t flags, std::string_view name, std::uint32_t hash) {
    if (fFull || ScanRecord::kRoom - record_.size < kEntryHead + name.size()) {
      fFull = true;
      return;
    }
    char* at = record_.bytes + record_.size;
    at[0] = static_cast<char>(kind);
    at[1] = static_cast<char>(flags);
    at[2] = static_cast<char>(name.size());
    std::memcpy(at + 3, &hash, kHashBytes);
    std::memcpy(at + kEntryHead, name.data(), name.size());
    record_.size = static_cast<std::uint16_t>(record_.size + kEntryHead + name.size());
  }

  ScanRecord& record_;
  ShortText stored_;
};

}  // namespace

bool FlagsClear(const ScanState& state) { return PackFlags(state) == 0; }

bool ScanIntoRecord(std::string_view bytes, ScanRecord& record) {
  record.size = 0;
  ScanState state;
  ClearScanFlags(state);
  RecordingSink sink(record);
  TextInMemory text{bytes};
  std::uint32_t lines = 0;
  while (!AtEndOfText(text) && !sink.fFull) {
    ScanLine(state, ReadTextLine(text), sink);
    ++lines;
  }
  record.lines = lines;
  record.endState = PackFlags(state);
  return !sink.fFull;
}

bool ScanPiecesIntoRecord(TextInPieces& text, const PieceReader& readPiece, ScanRecord& record) {
  record.size = 0;
  ScanState state;
  ClearScanFlags(state);
  RecordingSink sink(record);
  std::uint32_t lines = 0;
  std::string_view line;
  for (TextInPieces::Next next;
       !sink.fFull && (next = text.ReadTextLine(line)) != TextInPieces::Next::kEnd;) {
    if (next == TextInPieces::Next::kLine) {
      ScanLine(state, line, sink);
      ++lines;
      continue;
    }
    std::size_t room = text.PieceRoom();
    std::size_t got = 0;
    if (!readPiece(text.PieceAt(), room, got)) return false;
    text.Add(got, got < room);
  }
  record.lines = lines;
  record.endState = PackFlags(state);
  return !sink.fFull;
}

namespace {

// Hands the hash of each file the record names to look.
template <typename Look>
void ForEachFileHash(const ScanRecord& record, Look look) {
  for (std::size_t at = 0; at + kEntryHead <= record.size;) {
    auto length = static_cast<unsigned char>(record.bytes[at + 2]);
    if (static_cast<EntryKind>(record.bytes[at]) == EntryKind::kFile) {
      std::uint32_t hash = 0;
      std::memcpy(&hash, record.bytes + at + 3, kHashBytes);
      look(hash);
    }
    at += kEntryHead + length;
  }
}

}  // namespace

void PrefetchPlaces(const ScanRecord& record, const FileList& list) {
  ForEachFileHash(record, [&list](std::uint32_t hash) { list.Prefetch(hash); });
}

void ReplayRecord(const ScanRecord& record, ScanState& state, FileList& list) {
  // The places were asked for a record ahead, or at least are now; the
  // nodes they lead to are asked for together before the first lookup.
  PrefetchPlaces(record, list);
  ForEachFileHash(record, [&list](std::uint32_t hash) { list.PrefetchNode(hash); });
  for (std::size_t at = 0; at + kEntryHead <= record.size;) {
    auto kind = static_cast<EntryKind>(record.bytes[at]);
    auto flags = static_cast<std::uint8_t>(record.bytes[at + 1]);
    auto length = static_cast<unsigned char>(record.bytes[at + 2]);
    std::uint32_t hash = 0;
    std::memcpy(&hash, record.bytes + at + 3, kHashBytes);
    std::string_view name(record.bytes + at + kEntryHead, length);
    at += kEntryHead + length;
    switch (kind) {
      case EntryKind::kFile: list.AddStored(name, hash, (flags & kExplicitBit) != 0); break;
      case EntryKind::kLinked:
        list.AddLinked(static_cast<LinkedKind>(flags), ShortText(name));
        break;
    }
  }
  state.TotalLines = static_cast<std::uint16_t>(state.TotalLines + record.lines);
  UnpackFlags(record.endState, state);
}

}  // namespace talypack
