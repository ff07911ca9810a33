// The entry name as ZIP readers take it when its bytes say nothing of
// their encoding: bytes that form UTF-8 as UTF-8, any other as code page
// 437, the DOS one. Two names that read alike are one entry to them (and
// to libzip), whatever their bytes: "\xC3\xA9.txt" (UTF-8) and
// "\x82.txt" (437) are both "é.txt".
#pragma once

#include <string>
#include <string_view>

namespace talyzip {

// Whether the bytes form UTF-8 as libzip checks it: each lead byte
// followed by its continuation bytes, no control byte but tab, LF and CR.
bool LooksLikeUtf8(std::string_view name);

// The name as readers take it, in UTF-8.
std::string NameAsRead(std::string_view name);

}  // namespace talyzip
