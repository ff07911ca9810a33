// The line scanner: finds the files a source line names (uses clauses,
// include directives, special include comments) by fixed marks in the
// upper-cased line, and hands each name to a sink. Comments, uses clauses and
// include lists may span lines; four flags carry that state from one line to
// the next, also from one file to the next.
#pragma once

#include <cstdint>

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

// Where the scanner hands each name it cuts: the run's file list, or what a
// test or a benchmark puts in its place.
class NameSink {
 public:
  // fExplicit: the name comes from a special include comment.
  virtual void AddFile(const ShortText& name, bool fExplicit) = 0;

 protected:
  ~NameSink() = default;
};

// Clears the four flags; the run does this once, before the first line.
void ClearScanFlags(ScanState& state);

// Examines one line as read (at most 255 characters) and counts it; the
// caller's text is left unchanged.
void ScanLine(ScanState& state, const ShortText& source, NameSink& names);

}  // namespace talypack
