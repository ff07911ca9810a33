// Lines that a quick look could wrongly take for plain code: marks in lower
// or mixed case, a keyword at the very end, a uses clause behind blanks, and
// lines without any mark that still count because a list or a comment is
// open. Each sequence starts with every flag clear.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "scan/file_list.h"
#include "scan/line_scanner.h"
#include "scan/scan_fixture.h"

namespace talypack {
namespace {

struct Handed {
  std::string name;
  bool fExplicit;
  bool operator==(const Handed&) const = default;
};

void PrintTo(const Handed& h, std::ostream* os) {
  *os << "\"" << h.name << "\" (" << (h.fExplicit ? "true" : "false") << ")";
}

// Records every name handed on; the list is not involved.
class Record final : public NameSink {
 public:
  explicit Record(std::vector<Handed>& handed) : handed_(handed) {}
  void AddFile(const ShortText& name, bool fExplicit) override {
    handed_.push_back({name.Str(), fExplicit});
  }

 private:
  std::vector<Handed>& handed_;
};

struct Case {
  std::string label;
  std::vector<std::string> lines;
  std::vector<Handed> handed;  // over all the lines, in order
  bool fOpenAfter;             // some flag is still set after the last line
};

constexpr bool T = true;
constexpr bool F = false;

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"keyword in lower case", {"{tallypack include: a.doc}"}, {{"A.DOC", T}}, F},
      {"short keyword in mixed case, paren comment",
       {"x := 1; (* TalyPack Include: b.txt *)"},
       {{"B.TXT ", T}},
       F},
      {"keyword ends the line", {"{TALLYPACK INCLUDE", "A.DOC}"}, {{"A.DOC", T}}, F},
      {"keyword without comment marks", {"see talypack include c.doc"}, {{"C.DOC", T}}, T},
      {"uses in odd case behind blanks", {"   uSeS Alpha;"}, {{"ALPHA", F}}, F},
      {"uses alone on its line", {"uses", "  a, b;"}, {{"A", F}, {" B", F}}, F},
      {"a tab is no blank", {"\tuses X;"}, {}, F},
      {"plain line inside a uses clause",
       {"USES A,", "  Beta", "  Gamma;"},
       {{"A", F}, {"BETA", F}, {"GAMMA", F}},
       F},
      {"plain line inside an include list",
       {"{TALLYPACK INCLUDE: A.DOC,", "B.DOC,", "C.DOC}"},
       {{"A.DOC", T}, {"B.DOC", T}, {"C.DOC", T}},
       F},
      {"plain lines inside a brace comment",
       {"{ open", "uses nothing here", "done }uses X;"},
       {{"X", F}},
       F},
      {"a star inside a paren comment", {"(* open", "a * b;", "x *)uses Y;"}, {{"Y", F}}, F},
      {"brace comment left open", {"{ open", "still open"}, {}, T},
      {"closer without opener is plain text", {"x := 1; } uses Z;"}, {}, F},
      {"stack items are no keyword", {"Stack Item := 1;"}, {}, F},
      {"a comment removed joins an opener", {"X({ x }*y", "*)USES Z;"}, {{"Z", F}}, F},
      {"joined opener in front of the first", {"({ x }*y*)USES Z;"}, {{"Z", F}}, F},
  };
  return cases;
}

class LineScannerMarksTest : public ScanFixture {
 protected:
  void Scan(const ShortText& line) { ScanLine(scan_, line, sink_); }
  bool AnyOpen() const {
    return scan_.fInIncludeList || scan_.fInBrace || scan_.fInParen || scan_.fInUses;
  }

  std::vector<Handed> handed_;
  Record sink_{handed_};
};

TEST_F(LineScannerMarksTest, MarksAreFoundInAnyCaseAndOpenStateKeepsPlainLines) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.label);
    ClearScanFlags(scan_);
    handed_.clear();
    scan_.TotalLines = 0;
    for (const std::string& line : c.lines) Scan(ShortText(line));
    EXPECT_EQ(handed_, c.handed);
    EXPECT_EQ(AnyOpen(), c.fOpenAfter);
    EXPECT_EQ(static_cast<std::size_t>(scan_.TotalLines), c.lines.size());
  }
}

// The line is looked at in blocks of bytes: a keyword, a comment mark or a
// uses clause must count wherever it stands relative to them.
TEST_F(LineScannerMarksTest, MarksCountAtEveryPositionInTheLine) {
  const std::vector<std::pair<std::string, std::vector<Handed>>> marks = {
      {"talypack include a.doc}", {{"A.DOC", T}}},
      {"(*TALLYPACK INCLUDE: B.DOC*)", {{"B.DOC", T}}},
      {"k{ x }", {}},
      {"k(* x *)", {}},
  };
  for (const auto& [mark, handed] : marks) {
    const std::string closing = "}USES Z;";
    for (std::size_t filler = 0; filler + std::max(mark.size(), closing.size()) <= 255; ++filler) {
      SCOPED_TRACE(mark + " behind " + std::to_string(filler) + " bytes");
      ClearScanFlags(scan_);
      handed_.clear();
      std::string line = std::string(filler, 'x') + mark;
      Scan(ShortText(line));
      EXPECT_EQ(handed_, handed);
      EXPECT_FALSE(AnyOpen());
      // A comment opened and closed at that position too.
      Scan(ShortText(std::string(filler, ' ') + "x {"));
      EXPECT_TRUE(scan_.fInBrace);
      handed_.clear();
      Scan(ShortText(std::string(filler, 'y') + closing));
      EXPECT_FALSE(scan_.fInBrace);
      EXPECT_EQ(handed_, (std::vector<Handed>{{"Z", F}}));
    }
  }
}

}  // namespace
}  // namespace talypack
