#include "zip/dos_time.h"

#include <cstdlib>

namespace talyzip {

std::uint32_t DosStamp(time_t moment) {
  struct tm local {};
  if (localtime_r(&moment, &local) == nullptr || local.tm_year < 80) {
    return (1u << 5 | 1u) << 16;  // 1980-01-01 00:00:00
  }
  const auto date = static_cast<std::uint32_t>((local.tm_year - 80) << 9 | (local.tm_mon + 1) << 5 |
                                               local.tm_mday);
  const auto time =
      static_cast<std::uint32_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
  return date << 16 | time;
}

void SettleTimeZone() {
  setenv("TZ", ":/etc/localtime", 0);  // the default zone, named
  tzset();
}

}  // namespace talyzip
