// Text between Windows' UTF-16 and the OEM code page a DOS program sees
// (437 on a US system, 850 in western Europe): names, the command tail, the
// environment and console bytes all travel as OEM bytes.
#pragma once

#include <string>
#include <string_view>

namespace dos::win32 {

std::wstring WideFromOem(std::string_view oem);

// A character the code page has no byte for becomes "?"; `exact` (when
// given) tells whether every character had one.
std::string OemFromWide(std::wstring_view wide, bool* exact = nullptr);

}  // namespace dos::win32
