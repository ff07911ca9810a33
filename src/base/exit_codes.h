// Every exit code of the run, in one table. A console that cannot be written
// ends the run with the error number of the write instead (101 when the
// device takes no more).
#pragma once

#include <cstdint>

namespace talypack {

inline constexpr std::uint8_t kExitNormal = 0;  // also with /L
// The codes of Fail, each with its message line.
inline constexpr std::uint8_t kFailHelp = 1;               // "Show help only!"
inline constexpr std::uint8_t kFailNoRightQuote = 2;       // a double quote without its closer
inline constexpr std::uint8_t kFailTooManyParameters = 3;  // a slash left over
inline constexpr std::uint8_t kFailNoSourceName = 4;
inline constexpr std::uint8_t kFailIOErr = 5;  // IOErr tells which
inline constexpr std::uint8_t kFailNoArchiver = 6;
// The endings beyond Fail.
inline constexpr std::uint8_t kExitSourceNotOpened = 7;
inline constexpr std::uint8_t kExitArchiverFailed = 8;  // it failed or was killed
inline constexpr std::uint8_t kExitOutOfMemory = 203;
inline constexpr std::uint8_t kExitBreak = 255;

}  // namespace talypack
