// The line scanner: finds the files a source line names (uses clauses,
// include directives, special include comments) by fixed marks in the
// upper-cased line, and hands each name to AddFile. Comments, uses clauses and
// include lists may span lines; four flags carry that state from one line to
// the next, also from one file to the next.
#pragma once

#include <cstdint>

#include "run/short_text.h"

namespace talypack {

extern bool fInIncludeList;  // a special include comment is open
extern bool fInBrace;        // a "{" comment is open
extern bool fInParen;        // a "(*" comment is open
extern bool fInUses;         // a uses clause is open

// Lines handed to ScanLine over the whole run, modulo 65536.
extern std::uint16_t TotalLines;

// Where ScanLine hands each name it cuts: AddFile, unless a test looks on.
using AddFileProc = void (*)(const ShortText& name, bool fExplicit);
extern AddFileProc AddFileHook;

// Clears the four flags; the run does this once, before the first line.
void ClearScanFlags();

// Examines one line as read (at most 255 characters); the caller's text is
// left unchanged.
void ScanLine(const ShortText& source);

}  // namespace talypack
