// The tool's fixed console texts, the error variable IOErr, and Fail, the
// one error exit of the run.
#pragma once

#include <cstdint>
#include <string_view>

namespace talypack {

inline constexpr std::string_view BannerTitle = "TALYPACK.EXE, part of the Quellmark Utilities";
inline constexpr std::string_view ContributionAmount = "$25";

// The error number of the last tested file operation or archiver run.
extern std::uint16_t IOErr;

void ShowBanner();
void ShowUsage();
void ShowNotice();

// The codes of Fail, each with its message line.
inline constexpr std::uint8_t kFailHelp = 1;              // "Show help only!"
inline constexpr std::uint8_t kFailNoRightQuote = 2;      // a double quote without its closer
inline constexpr std::uint8_t kFailTooManyParameters = 3;  // a slash left over
inline constexpr std::uint8_t kFailNoSourceName = 4;
inline constexpr std::uint8_t kFailIOErr = 5;             // IOErr tells which
inline constexpr std::uint8_t kFailNoArchiver = 6;

// Usage text, the message line of the code, the closing notice; then the run
// ends with the code as its exit code.
[[noreturn]] void Fail(std::uint8_t code);

}  // namespace talypack
