/*
 * Packs a moment's local time into one 32-bit DOS stamp, so that stamps compare as plain integers.
 */
#include "zip/dos_time.h"

#include "zip/host_files.h"

namespace talyzip {

std::uint32_t DosStamp(time_t moment) {
  struct tm local {};
  if (!host::LocalTime(moment, local) || local.tm_year < 80) {
    return (1u << 5 | 1u) << 16;  // 1980-01-01 00:00:00
  }
  // The year counts from 1980 and tm_mon from 0: 2024-03-05 gives 44 << 9 | 3 << 5 | 5.
  const auto date = static_cast<std::uint32_t>((local.tm_year - 80) << 9 | (local.tm_mon + 1) << 5 |
                                               local.tm_mday);
  const auto time =
      static_cast<std::uint32_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
  return date << 16 | time;
}

}  // namespace talyzip
