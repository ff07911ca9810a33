// The tool's fixed console texts, and Fail, the one error exit of the run.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/context.h"
#include "base/exit_codes.h"

namespace talypack {

inline constexpr std::string_view BannerTitle = "TALYPACK.EXE, part of the Quellmark Utilities";
inline constexpr std::string_view ContributionAmount = "$25";

void ShowBanner(Context& context);
void ShowUsage(Context& context);
void ShowNotice(Context& context);

// Usage text, the message line of the code (code 3 shows CmdLine, code 5
// IOErr), the closing notice, then the hint, when there is one, on standard
// error; then the run ends with the code as its exit code.
[[noreturn]] void Fail(Context& context, std::uint8_t code, std::string_view hint = {});

}  // namespace talypack
