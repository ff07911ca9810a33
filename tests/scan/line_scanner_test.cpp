// The scanner line by line: for each sequence of lines, starting with every
// flag clear and an empty list, the names handed on with their explicit
// value, the flags after each line and what the list gains from it.
#include "scan/line_scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scan/file_list.h"
#include "scan/scan_fixture.h"

namespace talypack {
namespace {

constexpr unsigned kNone = 0;
constexpr unsigned kIncl = 1;   // fInIncludeList
constexpr unsigned kBrace = 2;  // fInBrace
constexpr unsigned kParen = 4;  // fInParen
constexpr unsigned kUses = 8;   // fInUses

unsigned FlagsOf(const ScanState& scan) {
  return (scan.fInIncludeList ? kIncl : 0) | (scan.fInBrace ? kBrace : 0) |
         (scan.fInParen ? kParen : 0) | (scan.fInUses ? kUses : 0);
}

struct Handed {
  std::string name;
  bool fExplicit;
  bool operator==(const Handed&) const = default;
};

void PrintTo(const Handed& h, std::ostream* os) {
  *os << "\"" << h.name << "\" (" << (h.fExplicit ? "true" : "false") << ")";
}

constexpr bool T = true;
constexpr bool F = false;

struct Step {
  std::string line;
  std::vector<Handed> handed;
  unsigned flags;
  std::vector<std::string> gains;
};

struct Sequence {
  std::string label;
  std::vector<Step> steps;
};

// Each row of the table is one line, or several lines scanned in order.
const std::vector<Sequence>& Sequences() {
  static const std::vector<Sequence> sequences = {
      {"1",
       {{"uses Dos, Crt, MyUnit;",
         {{"DOS", F}, {"CRT", F}, {" MYUNIT", F}},
         kNone,
         {"MYUNIT.PAS"}}}},
      {"2",
       {{"USES A,", {{"A", F}}, kUses, {"A.PAS"}},
        {"  B, C;", {{"B", F}, {" C", F}}, kNone, {"B.PAS", "C.PAS"}}}},
      {"3",
       {{"USES", {}, kUses, {}},
        {"  DOS,", {{"DOS", F}}, kUses, {}},
        {"  MYLIB;", {{"MYLIB", F}}, kNone, {"MYLIB.PAS"}}}},
      {"4", {{"{$I DEFS.INC}", {{"DEFS.INC", F}}, kNone, {"DEFS.INC"}}}},
      {"5", {{"(*$I DEFS.INC*)", {{"DEFS.INC", F}}, kNone, {"DEFS.INC"}}}},
      {"6", {{"  {$i defs}", {{"DEFS", F}}, kNone, {"DEFS.PAS"}}}},
      {"7+", {{"{$I+}", {}, kNone, {}}}},
      {"7-", {{"{$I-}", {}, kNone, {}}}},
      {"8", {{"x := 1; {$I DEFS.INC}", {}, kNone, {}}}},
      {"9", {{"{$I A.INC}{$I B.INC}", {{"A.INC", F}}, kNone, {"A.INC"}}}},
      {"10", {{"{$I A.INC}(*$I B.INC*)", {{"A.INC", F}, {"B.INC", F}}, kNone, {"A.INC", "B.INC"}}}},
      {"11", {{"{$I A.INC", {{"A.INC", F}}, kNone, {"A.INC"}}}},
      {"12", {{"{$I DOS}", {{"DOS", F}}, kNone, {}}}},
      {"13", {{"{ comment } USES X;", {}, kNone, {}}}},
      {"14", {{"{ comment }USES X;", {{"X", F}}, kNone, {"X.PAS"}}}},
      {"15", {{"x := 1; { uses Y; }", {}, kNone, {}}}},
      {"16",
       {{"{TALLYPACK INCLUDE: README.DOC,MAKE.BAT}",
         {{"README.DOC", T}, {"MAKE.BAT", T}},
         kNone,
         {"README.DOC", "MAKE.BAT"}}}},
      {"17",
       {{"{TALLYPACK INCLUDE: A.DOC,", {{"A.DOC", T}}, kIncl, {"A.DOC"}},
        {"   B.DOC,", {{"B.DOC", T}}, kIncl, {"B.DOC"}},
        {"   C.DOC}", {{"C.DOC", T}}, kNone, {"C.DOC"}}}},
      {"18",
       {{"(*TALLYPACK INCLUDE: A.DOC, B.DOC*)",
         {{"A.DOC", T}, {" B.DOC", T}},
         kNone,
         {"A.DOC", "B.DOC"}}}},
      {"19", {{"{TALLYPACK INCLUDE A.DOC}", {{"A.DOC", T}}, kNone, {"A.DOC"}}}},
      {"20",
       {{"{TALLYPACK INCLUDE: A.DOC} {TALYPACK INCLUDE: B.DOC}",
         {{"B.DOC", T}},
         kNone,
         {"B.DOC"}}}},
      {"21", {{"USES A; {TALLYPACK INCLUDE: X.DOC}", {{"X.DOC", T}}, kNone, {"X.DOC"}}}},
      {"22", {{"{ TALLYPACK INCLUDE : A.DOC }", {{": A.DOC ", T}}, kNone, {":A.DOC"}}}},
      {"23",
       {{"{TALLYPACK INCLUDE: A.DOC} { see A, B }",
         {{"A.DOC} { SEE A", T}, {" B ", T}},
         kNone,
         {"A.DOC}{SEEA", "B"}}}},
      {"24",
       {{"X := 0; { note } {TALLYPACK INCLUDE: A.DOC,", {{"A.DOC", T}}, kNone, {"A.DOC"}},
        {"B.DOC}", {}, kNone, {}}}},
      {"25",
       {{"USES A; VAR X, Y: INTEGER;",
         {{"A; VAR X", F}, {" Y: INTEGER", F}},
         kNone,
         {"A;VARX.PAS", "Y:INTEGER.PAS"}}}},
      {"26", {{"USESCOUNT := 1;", {{"OUNT := 1", F}}, kNone, {"OUNT:=1.PAS"}}}},
      {"27",
       {{"{ This program", {}, kBrace, {}},
        {"  uses nothing }", {}, kNone, {}},
        {"uses Printer, Graph;", {{"PRINTER", F}, {" GRAPH", F}}, kNone, {"GRAPH.PAS"}}}},
      {"28",
       {{"WRITELN('{');", {}, kBrace, {}},
        {"USES A;", {}, kBrace, {}},
        {"X := 0; } USES B;", {}, kNone, {}},
        {"USES C;", {{"C", F}}, kNone, {"C.PAS"}}}},
      {"29", {{"(* a { b *)USES X;", {{"X", F}}, kNone, {"X.PAS"}}}},
      {"30", {{"(*)USES X;", {{"X", F}}, kNone, {"X.PAS"}}}},
      {"31", {{"\tUSES X;", {}, kNone, {}}}},
      {"32",
       {{"USES A, { comment", {{"A", F}, {" ", F}}, kBrace | kUses, {"A.PAS"}},
        {" still } B;", {{" B", F}}, kNone, {"B.PAS"}}}},
      {"33", {{"USES A,,B;", {{"A", F}, {"", F}, {"B", F}}, kNone, {"A.PAS", "B.PAS"}}}},
      {"34",
       {{"{TALLYPACK INCLUDE: A.DOC,", {{"A.DOC", T}}, kIncl, {"A.DOC"}},
        {"USES.TXT}", {{"USES.TXT", T}, {"TXT}", F}}, kUses, {"USES.TXT", "TXT}.PAS"}}}},
      {"35",
       {{"{ big comment", {}, kBrace, {}},
        {"TALLYPACK INCLUDE: X.DOC", {{"X.DOC", T}}, kIncl | kBrace, {"X.DOC"}},
        {"}", {{"", T}}, kNone, {}}}},
      {"36 empty", {{"", {}, kNone, {}}}},
      {"36 blanks", {{"    ", {}, kNone, {}}}},
      // Blank lines leave every open construct open.
      {"36 inside",
       {{"USES A, {", {{"A", F}, {" ", F}}, kBrace | kUses, {"A.PAS"}},
        {"", {}, kBrace | kUses, {}},
        {"   ", {}, kBrace | kUses, {}}}},
      {"37", {{"unit X; uses A;", {}, kNone, {}}}},
      {"38", {{"uses A, { the B unit } B;", {{"A", F}, {"  B", F}}, kNone, {"A.PAS", "B.PAS"}}}},
      {"39", {{"USES A; { comment }", {{"A", F}}, kNone, {"A.PAS"}}}},
      // The last line of one file, then the first lines of the next file.
      {"across uses",
       {{"USES A,", {{"A", F}}, kUses, {"A.PAS"}},
        {"UNIT B;", {{"UNIT B", F}}, kNone, {"UNITB.PAS"}}}},
      {"across brace",
       {{"{ unclosed", {}, kBrace, {}},
        {"USES X;", {}, kBrace, {}},
        {"} USES Y;", {}, kNone, {}},
        {"USES Z;", {{"Z", F}}, kNone, {"Z.PAS"}}}},
      {"across include list",
       {{"{TALLYPACK INCLUDE: A.DOC,", {{"A.DOC", T}}, kIncl, {"A.DOC"}},
        {"UNIT B;", {{"UNIT B;", T}}, kIncl, {"UNITB;"}}}},
      // Paren comments carry over as brace comments do.
      {"paren across lines",
       {{"X := 1; (* open", {}, kParen, {}},
        {"USES A; }", {}, kParen, {}},
        {"*)USES B;", {{"B", F}}, kNone, {"B.PAS"}}}},
  };
  return sequences;
}

// Records every name handed on, then adds it to the list; records every
// linked file's name as "L name" (an object) or "R name" (a resource).
class RecordAndAdd final : public NameSink {
 public:
  RecordAndAdd(std::vector<Handed>& handed, FileList& list) : handed_(handed), list_(list) {}
  void AddFile(const ShortText& name, bool fExplicit) override {
    handed_.push_back({name.Str(), fExplicit});
    list_.AddFile(name, fExplicit);
  }
  void AddLinked(LinkedKind kind, const ShortText& name) override {
    linked.push_back((kind == LinkedKind::kObject ? "L " : "R ") + name.Str());
  }

  std::vector<std::string> linked;

 private:
  std::vector<Handed>& handed_;
  FileList& list_;
};

std::vector<std::string> NamesFrom(const FileNode* node) {
  std::vector<std::string> names;
  for (; node != nullptr; node = node->Next) names.push_back(node->Name.Str());
  return names;
}

class LineScannerTest : public ScanFixture {
 protected:
  void Scan(const ShortText& line) { ScanLine(scan_, line, sink_); }

  std::vector<Handed> handed_;
  RecordAndAdd sink_{handed_, list_};
};

TEST_F(LineScannerTest, EveryRowHandsOnItsNamesSetsItsFlagsAndFillsTheList) {
  for (const Sequence& sequence : Sequences()) {
    SCOPED_TRACE("row " + sequence.label);
    ClearScanFlags(scan_);
    list_.Release();
    scan_.TotalLines = 0;
    int lines = 0;
    for (const Step& step : sequence.steps) {
      SCOPED_TRACE("line <" + step.line + ">");
      handed_.clear();
      const FileNode* lastBefore = list_.Head == nullptr ? nullptr : list_.Tail;
      const ShortText source(step.line);
      Scan(source);
      ++lines;
      EXPECT_EQ(handed_, step.handed);
      EXPECT_EQ(FlagsOf(scan_), step.flags);
      EXPECT_EQ(NamesFrom(lastBefore == nullptr ? list_.Head : lastBefore->Next), step.gains);
      EXPECT_EQ(source.Str(), step.line) << "the caller's line must stay as it was";
      EXPECT_EQ(scan_.TotalLines, lines);
    }
  }
}

// Directives that name linked files are noted where an include directive
// would be recognised, by the same rules, and the scan goes on as if each
// were any other comment: the names handed on and the flags stay as they
// would be without the noting.
TEST_F(LineScannerTest, LinkedFilesAreNotedAtTheStartOfALineAndTheScanGoesOnUnchanged) {
  struct Row {
    std::vector<std::string> lines;
    std::vector<std::string> linked;
    std::vector<Handed> handed;
    unsigned flags;
  } rows[] = {
      {{"{$L ASMCODE}"}, {"L ASMCODE"}, {}, kNone},
      {{"  {$l crc.obj}"}, {"L CRC.OBJ"}, {}, kNone},
      {{"{$LINK FAST.OBJ}"}, {"L FAST.OBJ"}, {}, kNone},
      {{"(*$L PAREN*)"}, {"L PAREN"}, {}, kNone},
      {{"{$R MENUS.RES}"}, {"R MENUS.RES"}, {}, kNone},
      {{"{$R DIALOGS }"}, {"R DIALOGS "}, {}, kNone},
      // Switches, and directives further on in the line, are comments only.
      {{"{$R+}", "{$R-}", "{$L+,R-}", "{$LINKED}"}, {}, {}, kNone},
      {{"X := 1; {$L LATE.OBJ}"}, {}, {}, kNone},
      // An unclosed directive runs to the end of the line, as an include does,
      // and leaves its comment open.
      {{"{$L OPEN.OBJ"}, {"L OPEN.OBJ"}, {}, kBrace},
      // Inside a comment that spans lines there is no directive; behind its
      // closer there is one, as there would be an include.
      {{"{ old code:", "{$L OLD.OBJ}", "}"}, {}, {}, kNone},
      {{"(* old code:", "{$L OLD.OBJ}", "*)(*$L NEW.OBJ*)"}, {"L NEW.OBJ"}, {}, kNone},
      // The rest of the line is scanned as before: the directive is removed
      // as a comment, and what follows it counts.
      {{"{$L A.OBJ}USES B;"}, {"L A.OBJ"}, {{"B", F}}, kNone},
      {{"{$L A.OBJ} {$I B.INC}"}, {"L A.OBJ"}, {}, kNone},
      // A special include comment takes the line up to its keyword, an
      // include directive in front of it included: so it takes a directive.
      {{"{$L A.OBJ} {TALLYPACK INCLUDE: A.OBJ}"}, {}, {{"A.OBJ", T}}, kNone},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("first line <" + row.lines.front() + ">");
    ClearScanFlags(scan_);
    handed_.clear();
    sink_.linked.clear();
    for (const std::string& line : row.lines) Scan(ShortText(line));
    EXPECT_EQ(sink_.linked, row.linked);
    EXPECT_EQ(handed_, row.handed);
    EXPECT_EQ(FlagsOf(scan_), row.flags);
  }
}

TEST_F(LineScannerTest, LineTotalCountsModulo65536) {
  ClearScanFlags(scan_);
  scan_.TotalLines = 65534;
  Scan(ShortText("USES A;"));
  EXPECT_EQ(scan_.TotalLines, 65535);
  Scan(ShortText("{ x"));  // ignored inside the comment, yet counted
  EXPECT_EQ(scan_.TotalLines, 0);
  Scan(ShortText("still inside"));
  EXPECT_EQ(scan_.TotalLines, 1);
}

// Bytes of any value pass through as ordinary characters, and a full line
// of 255 characters is read to its last one.
TEST_F(LineScannerTest, OddBytesAndFullLinesAreOrdinaryText) {
  ClearScanFlags(scan_);
  const char withNul[] = "USES A\0B, \x01\xff;";
  Scan(ShortText(std::string_view(withNul, sizeof withNul - 1)));
  std::string longName(240, 'N');
  Scan(ShortText("USES X, " + longName + "Z;"));            // 8 + 240 + 2 = 250 characters
  std::string full = "{$I " + std::string(250, 'F') + "Y";  // 255 characters
  Scan(ShortText(full));
  EXPECT_EQ(handed_, (std::vector<Handed>{{std::string("A\0B", 3), F},
                                          {" \x01\xff", F},
                                          {"X", F},
                                          {" " + longName + "Z", F},
                                          {std::string(250, 'F') + "Y", F}}));
  EXPECT_EQ(FlagsOf(scan_), kNone);
}

}  // namespace
}  // namespace talypack
