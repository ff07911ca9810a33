// Bounded one-byte texts: 0 to 255 characters with a fixed capacity per
// variable. Assigning a longer text keeps only its first `Capacity()`
// characters, silently. Positions count from 1, as in every text operation.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/dos_rules.h"

namespace talypack {

class ShortText {
 public:
  static constexpr int kMaxLength = 255;

  ShortText() = default;
  explicit ShortText(int capacity);
  ShortText(std::string_view text, int capacity = kMaxLength);        // NOLINT: a literal is a text
  ShortText(const char* text) : ShortText(std::string_view(text)) {}  // NOLINT
  ShortText(const ShortText& other) = default;

  // Keeps this variable's capacity: the other text is cut to fit.
  ShortText& operator=(const ShortText& other);
  ShortText& operator=(std::string_view text);
  ShortText& operator=(const char* text) { return *this = std::string_view(text); }

  int Length() const { return length_; }
  int Capacity() const { return capacity_; }
  bool Empty() const { return length_ == 0; }

  // The character at a position from 1 to Length().
  unsigned char At(int position) const { return static_cast<unsigned char>(chars_[position - 1]); }
  std::string_view View() const { return {chars_, static_cast<std::size_t>(length_)}; }
  operator std::string_view() const { return View(); }  // NOLINT: a text reads as bytes
  std::string Str() const { return std::string(View()); }

  // Appends one character when there is room; a full text stays as it is.
  void Append(char c);
  void SetLength(int length);  // cuts the text to the first length characters
  char* Data() { return chars_; }

 private:
  std::uint8_t length_ = 0;
  std::uint8_t capacity_ = kMaxLength;
  char chars_[kMaxLength];
};

bool operator==(const ShortText& a, const ShortText& b);

// The 1-based position of the first occurrence of pattern in text; 0 when
// there is none, when text is empty, or when pattern is longer than text.
int TextFind(std::string_view pattern, const ShortText& text);

// At most count characters from index on. An index below 1 counts as 1, one
// beyond the length gives the empty text, a negative count counts as 0.
ShortText TextCopy(const ShortText& text, int index, int count);

// Removes the characters at index to index + count - 1 as far as they exist.
// A count of 0 or less, or an index beyond the length, changes nothing.
void TextDelete(ShortText& text, int index, int count);

// The texts joined in order, cut to 255 characters.
ShortText TextConcat(std::initializer_list<std::string_view> parts);

// Same length and same bytes; letter case counts.
bool TextEqual(const ShortText& a, const ShortText& b);

// a to z become A to Z; every other byte is left as it is.
constexpr unsigned char UpperCase(unsigned char c) {
  return static_cast<unsigned char>(dos::UpperChar(static_cast<char>(c)));
}

// Upper-cases every character of the text in place.
void UpperCaseText(ShortText& text);
// Deletes every space, in one pass.
void RemoveSpaces(ShortText& text);

// Splits a path at its last backslash or colon and at the first dot after it.
// The parts keep their capacities: 67 for the directory, 8 for the name, 4 for
// the extension; what does not fit is dropped.
struct PathParts {
  ShortText Dir{67};
  ShortText Name{8};
  ShortText Ext{4};
};
PathParts SplitPath(const ShortText& path);

}  // namespace talypack
