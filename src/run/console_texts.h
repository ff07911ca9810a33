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

// Usage text, the message line of the code (1 to 6), the closing notice;
// then the run ends with the code as its exit code.
[[noreturn]] void Fail(std::uint8_t code);

}  // namespace talypack
