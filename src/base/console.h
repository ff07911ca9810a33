// Console output: standard output, shown at once, lines ended by CR LF,
// numbers in plain decimal. A write that fails ends the run with the error
// number of the write as its exit code.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/context.h"

namespace talypack {

void WriteText(Context& context, std::string_view text);
void WriteNumber(Context& context, std::uint32_t number);
void WriteFlag(Context& context, bool value);  // "TRUE" or "FALSE"
void EndLine(Context& context);
void WriteLine(Context& context, std::string_view text);  // the text, then CR LF

}  // namespace talypack
