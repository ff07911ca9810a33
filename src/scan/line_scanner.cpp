#include "scan/line_scanner.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/byte_block.h"

namespace talypack {

namespace {

constexpr std::string_view kLongKeyword = "TALLYPACK INCLUDE";
constexpr std::string_view kShortKeyword = "TALYPACK INCLUDE";
constexpr std::string_view kBraceInclude = "{$I ";
constexpr std::string_view kParenInclude = "(*$I ";
constexpr std::string_view kUses = "USES";

enum class ListForm { kSpecial, kUses };

// The directives that name a linked file, behind "{$" or "(*$"; the blank
// behind the word tells them from switches such as {$L+} and {$R-}.
struct LinkDirective {
  std::string_view word;
  LinkedKind kind;
};
constexpr LinkDirective kLinkDirectives[] = {
    {"L ", LinkedKind::kObject},
    {"LINK ", LinkedKind::kObject},
    {"R ", LinkedKind::kResource},
};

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

// The letter, in either case; only bit 5 tells a-z from A-Z.
bool IsLetter(char c, char upper) { return (static_cast<unsigned char>(c) & 0xDF) == upper; }

// What one pass over the source line tells about the marks it can hold.
struct LineMarks {
  bool fComment = false;  // a "{", "}" or "*": a comment, a directive or a closer
  bool fKeyword = false;  // a "K I", which both special-comment keywords hold
  bool fUses = false;     // "USES" (in any case) behind the leading blanks
};

// A "K I" (in any case) at the position.
bool KeywordJointAt(std::string_view line, std::size_t at) {
  return at + 2 < line.size() && IsLetter(line[at], 'K') && line[at + 1] == ' ' &&
         IsLetter(line[at + 2], 'I');
}

LineMarks FindLineMarks(std::string_view line) {
  LineMarks marks;
  line.remove_prefix(static_cast<std::size_t>(LeadingBlanks(line)));
  marks.fUses = line.size() >= 4 && IsLetter(line[0], 'U') && IsLetter(line[1], 'S') &&
                IsLetter(line[2], 'E') && IsLetter(line[3], 'S');
  if (line.size() < sizeof(Block)) {
    for (std::size_t at = 0; at < line.size(); ++at) {
      char c = line[at];
      marks.fComment |= c == '{' || c == '}' || c == '*';
      marks.fKeyword |= KeywordJointAt(line, at);
    }
    return marks;
  }
  std::uint64_t comment = 0;
  for (std::size_t at = 0; at < line.size(); at += sizeof(Block)) {
    // The last block is the line's last bytes: it may overlap the block
    // before, which does no harm to a test for "any".
    at = std::min(at, line.size() - sizeof(Block));
    Block block = LoadBlock(line.data() + at);
    Block found = (block == '{') | (block == '}') | (block == '*');
    Block letterK = (block | 0x20) == 'k';  // only 'K' and 'k' give 'k' with bit 5 set
    Block blank = block == ' ';
    comment |= LowWord(found) | HighWord(found);
    std::uint64_t k[2] = {LowWord(letterK), HighWord(letterK)};
    // Only a K with a blank right behind it can begin "K I". Shifting the
    // blanks down one byte puts each under the byte in front of it; the
    // block's last byte has its follower in the next block, so it stays a
    // candidate.
    std::uint64_t blankLow = LowWord(blank);
    std::uint64_t blankHigh = HighWord(blank);
    k[0] &= (blankLow >> 8) | (blankHigh << 56);
    k[1] &= (blankHigh >> 8) | (std::uint64_t{0xFF} << 56);
    for (std::size_t half = 0; half < 2 && !marks.fKeyword; ++half) {
      for (std::uint64_t candidates = k[half]; candidates != 0 && !marks.fKeyword;
           candidates &= candidates - 1) {
        std::size_t byte = static_cast<std::size_t>(std::countr_zero(candidates)) / 8;
        marks.fKeyword = KeywordJointAt(line, at + 8 * half + byte);
      }
    }
  }
  marks.fComment = comment != 0;
  return marks;
}

// Cuts the name before the first occurrence of the mark, if there is one.
void CutBefore(std::string_view mark, ShortText& name) {
  int at = TextFind(mark, name);
  if (at > 0) name.SetLength(at - 1);
}

// Hands every comma-separated name of the line to the sink, then the rest of
// the line up to the list's terminator. The line keeps that rest, for the
// steps that follow.
void CutList(NameSink& names, ShortText& line, ListForm form, bool fExplicit) {
  ShortText name;
  for (int comma = TextFind(",", line); comma > 0; comma = TextFind(",", line)) {
    DeleteLeadingBlanks(line);
    comma = TextFind(",", line);
    name = TextCopy(line, 1, comma - 1);
    TextDelete(line, 1, comma);
    names.AddFile(name, fExplicit);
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
  names.AddFile(name, fExplicit);
}

void ContinueIncludeList(ScanState& state, NameSink& names, ShortText& line) {
  if (!state.fInIncludeList) return;
  if (Contains("}", line) || Contains("*)", line)) state.fInIncludeList = false;
  CutList(names, line, ListForm::kSpecial, true);
}

void RecogniseIncludeComment(ScanState& state, NameSink& names, ShortText& line) {
  int shortAt = TextFind(kShortKeyword, line);
  int longAt = TextFind(kLongKeyword, line);
  if (shortAt == 0 && longAt == 0) return;
  if (!Contains("}", line) && !Contains("*)", line)) state.fInIncludeList = true;
  // The 16-character form wins wherever it stands.
  int keywordEnd = shortAt > 0 ? shortAt + static_cast<int>(kShortKeyword.size()) - 1
                               : longAt + static_cast<int>(kLongKeyword.size()) - 1;
  TextDelete(line, 1, keywordEnd);
  if (BeginsWith(":", line)) TextDelete(line, 1, 1);
  DeleteLeadingBlanks(line);
  CutList(names, line, ListForm::kSpecial, true);
}

// Returns no when the line ends inside the open comment and is done with.
bool SkipRestOfComment(ScanState& state, ShortText& line) {
  if (state.fInBrace) {
    int closer = TextFind("}", line);
    if (closer == 0) return false;
    state.fInBrace = false;
    TextDelete(line, 1, closer);
  }
  if (state.fInParen) {
    int closer = TextFind("*)", line);
    if (closer == 0) return false;
    state.fInParen = false;
    TextDelete(line, 1, closer + 1);
  }
  return true;
}

void TakeIncludeDirectives(NameSink& names, ShortText& line) {
  ShortText name;
  if (BeginsWith(kBraceInclude, line)) {
    name = TextCopy(line, 5, ShortText::kMaxLength);
    CutBefore("}", name);
    TextDelete(line, 1, name.Length() + 5);
    names.AddFile(name, false);
  }
  if (BeginsWith(kParenInclude, line)) {
    name = TextCopy(line, 6, ShortText::kMaxLength);
    CutBefore("*)", name);
    TextDelete(line, 1, name.Length() + 7);
    names.AddFile(name, false);
  }
}

// A linked file's directive where an include directive would be recognised:
// its name goes to the sink as cut, and the line is left for the comment
// removal, which takes the directive as any comment.
void NoteLinkDirective(NameSink& names, const ShortText& line) {
  std::string_view text = line.View();
  std::size_t opener = 0;
  if (text.starts_with("{$")) {
    opener = 2;
  } else if (text.starts_with("(*$")) {
    opener = 3;
  } else {
    return;
  }
  std::string_view rest = text.substr(opener);
  for (const LinkDirective& directive : kLinkDirectives) {
    if (!rest.starts_with(directive.word)) continue;
    ShortText name(rest.substr(directive.word.size()));
    CutBefore(opener == 2 ? "}" : "*)", name);
    names.AddLinked(directive.kind, name);
    return;
  }
}

// The position (from 0) of the first "{" or "(*" at or behind from.
std::size_t FindOpener(std::string_view text, std::size_t from, bool& isParen) {
  for (std::size_t i = from; i < text.size(); ++i) {
    if (text[i] == '{' || (text[i] == '(' && i + 1 < text.size() && text[i + 1] == '*')) {
      isParen = text[i] == '(';
      return i;
    }
  }
  return std::string_view::npos;
}

// Removes every comment that closes on the line, joining the text on its two
// sides; one that stays open drops the rest of the line and sets its flag.
void RemoveComments(ScanState& state, ShortText& line) {
  std::size_t from = 0;
  for (;;) {
    bool isParen = false;
    std::size_t opener = FindOpener(line.View(), from, isParen);
    if (opener == std::string_view::npos) return;
    // The closer is searched from the opener on, so "(*)" closes itself.
    std::size_t closer = line.View().substr(opener).find(isParen ? "*)" : "}");
    if (closer == std::string_view::npos) {
      line.SetLength(static_cast<int>(opener));
      (isParen ? state.fInParen : state.fInBrace) = true;
      return;
    }
    // Joining the text before the opener to the text behind the closer is
    // deleting the comment in place.
    TextDelete(line, static_cast<int>(opener) + 1, static_cast<int>(closer) + (isParen ? 2 : 1));
    // Nothing in front of the opener opened a comment, but a "(" right in
    // front of it may do so now with a "*" that followed the comment.
    from = opener > 0 ? opener - 1 : 0;
  }
}

void ContinueUses(ScanState& state, NameSink& names, ShortText& line) {
  if (!state.fInUses) return;
  if (Contains(";", line)) state.fInUses = false;
  CutList(names, line, ListForm::kUses, false);
}

void RecogniseUses(ScanState& state, NameSink& names, ShortText& line) {
  if (!BeginsWith(kUses, line)) return;
  if (!Contains(";", line)) state.fInUses = true;
  TextDelete(line, 1, 5);
  CutList(names, line, ListForm::kUses, false);
}

}  // namespace

void ClearScanFlags(ScanState& state) {
  state.fInIncludeList = false;
  state.fInBrace = false;
  state.fInParen = false;
  state.fInUses = false;
}

void ScanLine(ScanState& state, std::string_view source, NameSink& names) {
  ++state.TotalLines;
  // Most lines of a program are code without comments or clauses: with no
  // list open, one pass over their bytes settles them, without a working
  // copy. Inside a comment, a line without any mark holds no closer either.
  LineMarks marks = FindLineMarks(source);
  if (!state.fInIncludeList && !state.fInUses && !marks.fComment && !marks.fKeyword && !marks.fUses)
    return;
  // The working line: the source without its leading blanks, upper-cased,
  // copied only as far as it is long.
  ShortText line(source.substr(static_cast<std::size_t>(LeadingBlanks(source))));
  UpperCaseText(line);
  // Include lists are read before any comment handling: the keyword counts
  // wherever it stands, also inside a comment.
  ContinueIncludeList(state, names, line);
  // The line is the source or a part of its end by now, so it can hold a
  // keyword only where the source did.
  if (marks.fKeyword) RecogniseIncludeComment(state, names, line);
  if (!SkipRestOfComment(state, line)) return;
  // A directive at the start of the line begins with "{" or "(": most lines
  // are done with at their first byte.
  if (!line.Empty() && (line.At(1) == '{' || line.At(1) == '(')) {
    NoteLinkDirective(names, line);
    TakeIncludeDirectives(names, line);
  }
  RemoveComments(state, line);
  ContinueUses(state, names, line);
  RecogniseUses(state, names, line);
}

}  // namespace talypack
