#include "scan/recorded_scan.h"

#include <cstdint>
#include <cstring>

#include "base/text_file.h"

namespace talypack {

namespace {

// What a record holds: entries of a kind byte, a flag byte, a length byte
// and the name's bytes. Every kind of name the scanner hands on has a kind
// of its own here: a file for the list (the flag byte tells an explicit
// one), or a linked file (the flag byte holds its LinkedKind).
enum class EntryKind : std::uint8_t { kFile = 1, kLinked = 2 };
constexpr std::uint8_t kExplicitBit = 1;
constexpr std::size_t kEntryHead = 3;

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
    Append(EntryKind::kFile, fExplicit ? kExplicitBit : 0, name.View());
  }

  void AddLinked(LinkedKind kind, const ShortText& name) override {
    Append(EntryKind::kLinked, static_cast<std::uint8_t>(kind), name.View());
  }

  bool fFull = false;

 private:
  void Append(EntryKind kind, std::uint8_t flags, std::string_view name) {
    if (fFull || ScanRecord::kRoom - record_.size < kEntryHead + name.size()) {
      fFull = true;
      return;
    }
    char* at = record_.bytes + record_.size;
    at[0] = static_cast<char>(kind);
    at[1] = static_cast<char>(flags);
    at[2] = static_cast<char>(name.size());
    std::memcpy(at + kEntryHead, name.data(), name.size());
    record_.size = static_cast<std::uint16_t>(record_.size + kEntryHead + name.size());
  }

  ScanRecord& record_;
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

void ReplayRecord(const ScanRecord& record, ScanState& state, NameSink& names) {
  ShortText name;
  for (std::size_t at = 0; at + kEntryHead <= record.size;) {
    auto kind = static_cast<EntryKind>(record.bytes[at]);
    auto flags = static_cast<std::uint8_t>(record.bytes[at + 1]);
    auto length = static_cast<unsigned char>(record.bytes[at + 2]);
    name = std::string_view(record.bytes + at + kEntryHead, length);
    at += kEntryHead + length;
    switch (kind) {
      case EntryKind::kFile: names.AddFile(name, (flags & kExplicitBit) != 0); break;
      case EntryKind::kLinked: names.AddLinked(static_cast<LinkedKind>(flags), name); break;
    }
  }
  state.TotalLines = static_cast<std::uint16_t>(state.TotalLines + record.lines);
  UnpackFlags(record.endState, state);
}

}  // namespace talypack
