#include "scan/line_scanner.h"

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

bool BeginsWith(std::string_view mark, const ShortText& text) { return TextFind(mark, text) == 1; }

void DeleteLeadingBlanks(ShortText& text) {
  while (!text.Empty() && text.At(1) == ' ') TextDelete(text, 1, 1);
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
    ShortText rest = TextCopy(line, opener, ShortText::kMaxLength);
    line.SetLength(opener - 1);
    int closer = TextFind(isParen ? "*)" : "}", rest);
    if (closer == 0) {
      (isParen ? fInParen : fInBrace) = true;
      return;
    }
    TextDelete(rest, 1, isParen ? closer + 1 : closer);
    line = TextConcat({line, rest});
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
  ShortText line = source;
  ++TotalLines;
  DeleteLeadingBlanks(line);
  UpperCaseText(line);
  // Include lists are read before any comment handling: the keyword counts
  // wherever it stands, also inside a comment.
  ContinueIncludeList(line);
  RecogniseIncludeComment(line);
  if (!SkipRestOfComment(line)) return;
  TakeIncludeDirectives(line);
  RemoveComments(line);
  ContinueUses(line);
  RecogniseUses(line);
}

}  // namespace talypack
