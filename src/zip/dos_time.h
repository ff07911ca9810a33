// ZIP entries keep DOS time stamps: local time in two-second steps from
// 1980 on. Comparing a file with an entry must therefore compare the stamps,
// or a file would always look newer than the entry made from it.
#pragma once

#include <cstdint>
#include <ctime>

namespace talyzip {

// The DOS date (high half) and time (low half) of a moment; moments before
// 1980 count as its first second.
std::uint32_t DosStamp(time_t moment);

}  // namespace talyzip
