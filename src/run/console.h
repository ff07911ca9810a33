// Console output: standard output, shown at once, lines ended by CR LF,
// numbers in plain decimal. A write that fails ends the run with the error
// number of the write as its exit code.
#pragma once

#include <cstdint>
#include <string_view>

namespace talypack {

void WriteText(std::string_view text);
void WriteNumber(std::uint32_t number);
void WriteFlag(bool value);  // "TRUE" or "FALSE"
void EndLine();
void WriteLine(std::string_view text);  // the text, then CR LF

}  // namespace talypack
