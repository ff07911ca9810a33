// The line scanner: finds the files a source line names (uses clauses,
// include directives, special include comments) by fixed marks in the
// upper-cased line, and hands each name to a sink. Comments, uses clauses and
// include lists may span lines; four flags carry that state from one line to
// the next, also from one file to the next.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/short_text.h"

namespace talypack {

struct ScanState {
  bool fInIncludeList = false;  // a special include comment is open
  bool fInBrace = false;        // a "{" comment is open
  bool fInParen = false;        // a "(*" comment is open
  bool fInUses = false;         // a uses clause is open
  // Lines handed to ScanLine over the whole run, modulo 65536.
  std::uint16_t TotalLines = 0;
};

// What a compiler directive at the start of a line brings into the build
// without the scan following it: an object file ({$L name}, {$LINK name}) or
// a resource file ({$R name}).
enum class LinkedKind : std::uint8_t { kObject, kResource };

// Where the scanner hands each name it cuts: the run's file list, or what a
// test or a benchmark puts in its place.
class NameSink {
 public:
  // fExplicit: the name comes from a special include comment.
  virtual void AddFile(const ShortText& name, bool fExplicit) = 0;
  // The name of a linked file as cut. The scan goes on as if the directive
  // were any comment: these names are only noted, never listed.
  virtual void AddLinked(LinkedKind kind, const ShortText& name) {
    static_cast<void>(kind);
    static_cast<void>(name);
  }

 protected:
  ~NameSink() = default;
};

// Clears the four flags; the run does this once, before the first line.
void ClearScanFlags(ScanState& state);

// Examines one line as read (at most 255 characters, where it was read) and
// counts it; the caller's bytes are left unchanged.
void ScanLine(ScanState& state, std::string_view source, NameSink& names);

}  // namespace talypack
