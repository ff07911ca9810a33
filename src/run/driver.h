// The run from start-up to exit: banner, command line, settings, the scan of
// the main source file and of every listed file, the list file, the archiver,
// the closing notice.
#pragma once

#include <cstdint>

#include "run/short_text.h"
#include "run/text_file.h"

namespace talypack {

// Exit codes of the run beyond Fail's 1 to 6.
inline constexpr std::uint8_t kExitSourceNotOpened = 7;
inline constexpr std::uint8_t kExitArchiverFailed = 8;
inline constexpr std::uint8_t kExitOutOfMemory = 203;
inline constexpr std::uint8_t kExitBreak = 255;

extern ShortText ZipName;     // the source's name part: no directory, no extension
extern ShortText LineBuf;     // the line just read
extern TextFile SourceFile;   // the main source file, then each listed file
extern TextFile ListFile;     // TALYPACK.DAT in the current directory

// Runs the whole tool on the installed machine. Never returns.
[[noreturn]] void RunTalypack();

}  // namespace talypack
