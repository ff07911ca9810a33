#include "scan/line_scanner.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "scan/file_list.h"

namespace talypack {

bool fInIncludeList = false;
bool fInBrace = false;
bool fInParen = false;
bool fInUses = false;
std::uint16_t TotalLines = 0;
AddFileProc AddFileHook = AddFile;

namespace {

constexpr std::string_view kLongKeyword = "TALLYPACK INCLUDE";
constexpr std::string_view kShortKeyword = "TALYPACK INCLUDE";
constexpr std::string_view kBraceInclude = "{$I ";
constexpr std::string_view kParenInclude = "(*$I ";
constexpr std::string_view kUses = "USES";

enum class ListForm { kSpecial, kUses };

bool Contains(std::string_view mark, const ShortText& text) { return TextFind(mark, text) > 0; }

// The first occurrence of the mark is at position 1 exactly when the text
// starts with it: no need to search the rest of the line.
bool BeginsWith(std::string_view mark, const ShortText& text) {
  return text.View().starts_with(mark);
}

int LeadingBlanks(std::string_view text) {
  std::size_t count = text.find_first_not_of(' ');
  return static_cast<int>(count == std::string_view::npos ? text.size() : count);
}

// One deletion for the whole run of blanks: the same text as deleting them
// one by one, without shifting the line once per blank.
void DeleteLeadingBlanks(ShortText& text) { TextDelete(text, 1, LeadingBlanks(text)); }

// Bytes that can begin or end a comment or directive: "{", "}", and the "*"
// of "(*" and "*)". A "K" is looked at for the "K I" inside both keywords:
// it is far rarer in source text than a blank.
constexpr auto kMarkBytes = [] {
  std::array<std::uint8_t, 256> marks{};
  marks['{'] = marks['}'] = marks['*'] = 1;
  marks['K'] = marks['k'] = 2;
  return marks;
}();

// The letter, in either case; only bit 5 tells a-z from A-Z.
bool IsLetter(char c, char upper) { return (static_cast<unsigned char>(c) & 0xDF) == upper; }

// What one pass over the source line tells about the marks it can hold.
struct LineMarks {
  bool fComment = false;  // a "{", "}" or "*": a comment, a directive or a closer
  bool fKeyword = false;  // a "K I", which both special-comment keywords hold
  bool fUses = false;     // "USES" (in any case) behind the leading blanks
};

LineMarks FindLineMarks(std::string_view line) {
  LineMarks marks;
  line.remove_prefix(static_cast<std::size_t>(LeadingBlanks(line)));
  marks.fUses = line.size() >= 4 && IsLetter(line[0], 'U') && IsLetter(line[1], 'S') &&
                IsLetter(line[2], 'E') && IsLetter(line[3], 'S');
  for (std::size_t i = 0; i < line.size(); ++i) {
    std::uint8_t mark = kMarkBytes[static_cast<unsigned char>(line[i])];
    if (mark == 0) continue;
    if (mark == 1) {
      marks.fComment = true;
    } else if (i + 2 < line.size() && line[i + 1] == ' ' && IsLetter(line[i + 2], 'I')) {
      marks.fKeyword = true;
    }
  }
  return marks;
}

// Cuts the name before the first occurrence of the mark, if there is one.
void CutBefore(std::string_view mark, ShortText& name) {
  int at = TextFind(mark, name);
  if (at > 0) name.SetLength(at - 1);
}

// Hands every comma-separated name of the line to AddFile, then the rest of
// the line up to the list's terminator. The line keeps that rest, for the
// steps that follow.
void CutList(ShortText& line, ListForm form, bool fExplicit) {
  ShortText name;
  for (int comma = TextFind(",", line); comma > 0; comma = TextFind(",", line)) {
    DeleteLeadingBlanks(line);
    comma = TextFind(",", line);
    name = TextCopy(line, 1, comma - 1);
    TextDelete(line, 1, comma);
    AddFileHook(name, fExplicit);
  }
  if (line.Empty()) return;
  name = line;
  if (form == ListForm::kUses) {
    CutBefore(";", name);
  } else if (Contains("}", name)) {
    CutBefore("}", name);
  } else {
    CutBefore("*)", name);
  }
  AddFileHook(name, fExplicit);
}

void ContinueIncludeList(ShortText& line) {
  if (!fInIncludeList) return;
  if (Contains("}", line) || Contains("*)", line)) fInIncludeList = false;
  CutList(line, ListForm::kSpecial, true);
}

void RecogniseIncludeComment(ShortText& line) {
  int shortAt = TextFind(kShortKeyword, line);
  int longAt = TextFind(kLongKeyword, line);
  if (shortAt == 0 && longAt == 0) return;
  if (!Contains("}", line) && !Contains("*)", line)) fInIncludeList = true;
  // The 16-character form wins wherever it stands.
  int keywordEnd = shortAt > 0 ? shortAt + static_cast<int>(kShortKeyword.size()) - 1
                               : longAt + static_cast<int>(kLongKeyword.size()) - 1;
  TextDelete(line, 1, keywordEnd);
  if (BeginsWith(":", line)) TextDelete(line, 1, 1);
  DeleteLeadingBlanks(line);
  CutList(line, ListForm::kSpecial, true);
}

// Returns no when the line ends inside the open comment and is done with.
bool SkipRestOfComment(ShortText& line) {
  if (fInBrace) {
    int closer = TextFind("}", line);
    if (closer == 0) return false;
    fInBrace = false;
    TextDelete(line, 1, closer);
  }
  if (fInParen) {
    int closer = TextFind("*)", line);
    if (closer == 0) return false;
    fInParen = false;
    TextDelete(line, 1, closer + 1);
  }
  return true;
}

void TakeIncludeDirectives(ShortText& line) {
  ShortText name;
  if (BeginsWith(kBraceInclude, line)) {
    name = TextCopy(line, 5, ShortText::kMaxLength);
    CutBefore("}", name);
    TextDelete(line, 1, name.Length() + 5);
    AddFileHook(name, false);
  }
  if (BeginsWith(kParenInclude, line)) {
    name = TextCopy(line, 6, ShortText::kMaxLength);
    CutBefore("*)", name);
    TextDelete(line, 1, name.Length() + 7);
    AddFileHook(name, false);
  }
}

// Removes every comment that closes on the line, joining the text on its two
// sides; one that stays open drops the rest of the line and sets its flag.
void RemoveComments(ShortText& line) {
  for (;;) {
    int paren = TextFind("(*", line);
    int brace = TextFind("{", line);
    if (paren == 0 && brace == 0) return;
    bool isParen = paren > 0 && (brace == 0 || paren < brace);
    int opener = isParen ? paren : brace;
    // The closer is searched from the opener on, so "(*)" closes itself.
    std::string_view rest = line.View().substr(static_cast<std::size_t>(opener - 1));
    std::size_t closer = rest.find(isParen ? "*)" : "}");
    if (closer == std::string_view::npos) {
      line.SetLength(opener - 1);
      (isParen ? fInParen : fInBrace) = true;
      return;
    }
    // Joining the text before the opener to the text behind the closer is
    // deleting the comment in place.
    TextDelete(line, opener, static_cast<int>(closer) + (isParen ? 2 : 1));
  }
}

void ContinueUses(ShortText& line) {
  if (!fInUses) return;
  if (Contains(";", line)) fInUses = false;
  CutList(line, ListForm::kUses, false);
}

void RecogniseUses(ShortText& line) {
  if (!BeginsWith(kUses, line)) return;
  if (!Contains(";", line)) fInUses = true;
  TextDelete(line, 1, 5);
  CutList(line, ListForm::kUses, false);
}

}  // namespace

void ClearScanFlags() {
  fInIncludeList = false;
  fInBrace = false;
  fInParen = false;
  fInUses = false;
}

void ScanLine(const ShortText& source) {
  ++TotalLines;
  // Most lines of a program are code without comments or clauses: with no
  // list open, one pass over their bytes settles them, without a working
  // copy. Inside a comment, a line without any mark holds no closer either.
  LineMarks marks = FindLineMarks(source);
  if (!fInIncludeList && !fInUses && !marks.fComment && !marks.fKeyword && !marks.fUses) return;
  // The working line: the source without its leading blanks, upper-cased,
  // copied only as far as it is long.
  std::string_view text = source.View();
  ShortText line(text.substr(static_cast<std::size_t>(LeadingBlanks(text))));
  char* chars = line.Data();
  for (int i = 0, length = line.Length(); i < length; ++i) {
    chars[i] = static_cast<char>(UpperCase(static_cast<unsigned char>(chars[i])));
  }
  // Include lists are read before any comment handling: the keyword counts
  // wherever it stands, also inside a comment.
  ContinueIncludeList(line);
  // The line is the source or a part of its end by now, so it can hold a
  // keyword only where the source did.
  if (marks.fKeyword) RecogniseIncludeComment(line);
  if (!SkipRestOfComment(line)) return;
  TakeIncludeDirectives(line);
  RemoveComments(line);
  ContinueUses(line);
  RecogniseUses(line);
}

}  // namespace talypack
