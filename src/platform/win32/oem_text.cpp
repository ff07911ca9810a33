#include "platform/win32/oem_text.h"

#include "platform/win32/windows_api.h"

namespace dos::win32 {

std::wstring WideFromOem(std::string_view oem) {
  if (oem.empty()) return {};
  int size = static_cast<int>(oem.size());
  int length = MultiByteToWideChar(CP_OEMCP, 0, oem.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_OEMCP, 0, oem.data(), size, wide.data(), length);
  return wide;
}

std::string OemFromWide(std::wstring_view wide, bool* exact) {
  if (exact != nullptr) *exact = true;
  if (wide.empty()) return {};
  int size = static_cast<int>(wide.size());
  // No best fit: "é" must not quietly become "e" in a name that is then
  // looked up as another file.
  BOOL usedDefault = FALSE;
  int length = WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, wide.data(), size, nullptr, 0,
                                   nullptr, nullptr);
  std::string oem(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, wide.data(), size, oem.data(), length,
                      nullptr, &usedDefault);
  if (exact != nullptr) *exact = usedDefault == FALSE;
  return oem;
}

}  // namespace dos::win32
