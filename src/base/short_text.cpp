/*
 * Keeps text in a fixed buffer with a counted length; input beyond the capacity is cut without an
 * error. Assignment does the cutting for the constructors too, while SetLength can only shorten:
 * TextDelete and RemoveSpaces move characters down first and then drop the tail with it. Positions
 * count from 1, and 0 means not found.
 */
#include "base/short_text.h"

#include <algorithm>
#include <cstring>

namespace talypack {

namespace {
int Clamp(int value, int low, int high) { return std::max(low, std::min(value, high)); }
}  // namespace

ShortText::ShortText(int capacity)
    : capacity_(static_cast<std::uint8_t>(Clamp(capacity, 1, kMaxLength))) {}

ShortText::ShortText(std::string_view text, int capacity) : ShortText(capacity) { *this = text; }

// Only the text is taken over; the target keeps its own capacity and may cut it.
ShortText& ShortText::operator=(const ShortText& other) {
  if (this != &other) *this = other.View();
  return *this;
}

// The text may be a view into this same buffer, as in TextConcat, so the bytes must be moved, not
// copied.
ShortText& ShortText::operator=(std::string_view text) {
  std::size_t kept = std::min<std::size_t>(text.size(), capacity_);
  // An empty view may carry a null pointer, which memmove must never get.
  if (kept > 0) std::memmove(chars_, text.data(), kept);
  length_ = static_cast<std::uint8_t>(kept);
  return *this;
}

void ShortText::Append(char c) {
  if (length_ < capacity_) chars_[length_++] = c;
}

void ShortText::SetLength(int length) {
  length_ = static_cast<std::uint8_t>(Clamp(length, 0, std::min<int>(length_, capacity_)));
}

bool operator==(const ShortText& a, const ShortText& b) { return TextEqual(a, b); }

// An empty pattern is found at 1 in a text with characters, but gives 0 in an empty text.
int TextFind(std::string_view pattern, const ShortText& text) {
  std::string_view haystack = text.View();
  if (haystack.empty() || pattern.size() > haystack.size()) return 0;
  std::size_t at = haystack.find(pattern);
  return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

// From ABCDE, index 4 and count 9 give DE, since only 5 - 4 + 1 = 2 characters are available. An
// index below 1 becomes 1 without reducing the count.
ShortText TextCopy(const ShortText& text, int index, int count) {
  if (index < 1) index = 1;
  if (count < 0) count = 0;
  if (index > text.Length()) return ShortText();
  int available = text.Length() - index + 1;
  return ShortText(text.View().substr(static_cast<std::size_t>(index - 1),
                                      static_cast<std::size_t>(std::min(count, available))));
}

// ABCDEF with index 3 and count 2: end is 4, EF moves down to offset 2 and the length becomes 4,
// leaving ABEF. An index outside the text changes nothing.
void TextDelete(ShortText& text, int index, int count) {
  if (count <= 0 || index < 1 || index > text.Length()) return;
  int end = std::min(text.Length(), index - 1 + count);  // last removed position
  char* chars = text.Data();
  std::memmove(chars + index - 1, chars + end, static_cast<std::size_t>(text.Length() - end));
  text.SetLength(text.Length() - (end - index + 1));
}

ShortText TextConcat(std::initializer_list<std::string_view> parts) {
  ShortText joined;
  int length = 0;
  char* out = joined.Data();
  for (std::string_view part : parts) {
    // Once the buffer is full, room is 0 and the remaining parts are dropped.
    std::size_t room = static_cast<std::size_t>(ShortText::kMaxLength - length);
    std::size_t taken = std::min(room, part.size());
    if (taken == 0) continue;  // an empty view may have no bytes at all
    std::memcpy(out + length, part.data(), taken);
    length += static_cast<int>(taken);
  }
  // SetLength only shortens, so grow through assignment of the filled buffer.
  joined = std::string_view(out, static_cast<std::size_t>(length));
  return joined;
}

bool TextEqual(const ShortText& a, const ShortText& b) { return a.View() == b.View(); }

void UpperCaseText(ShortText& text) {
  char* chars = text.Data();
  for (int i = 0; i < text.Length(); ++i) {
    chars[i] = static_cast<char>(UpperCase(static_cast<unsigned char>(chars[i])));
  }
}

void RemoveSpaces(ShortText& text) {
  char* chars = text.Data();
  char* kept = std::remove(chars, chars + text.Length(), ' ');
  text.SetLength(static_cast<int>(kept - chars));
}

PathParts SplitPath(const ShortText& path) {
  PathParts parts;
  std::string_view whole = path.View();
  std::size_t separator = whole.find_last_of("\\:");
  std::size_t nameStart = separator == std::string_view::npos ? 0 : separator + 1;
  // Searching from the name on keeps a folder's dot out: C:\SRC.V1\A.B.PAS splits into C:\SRC.V1\,
  // A and .B.PAS.
  std::size_t dot = whole.find('.', nameStart);
  std::size_t nameEnd = dot == std::string_view::npos ? whole.size() : dot;
  parts.Dir = whole.substr(0, nameStart);
  parts.Name = whole.substr(nameStart, nameEnd - nameStart);
  parts.Ext = whole.substr(nameEnd);
  return parts;
}

}  // namespace talypack
