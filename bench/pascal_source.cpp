/*
 * Draws Pascal-like text from a seeded Dice and hands it out file by file. GenerateProgram runs
 * one Dice through the main program and then the units in rising order, so a draw added or dropped
 * anywhere shifts the ones after it. UnitWriter collects and counts the lines of one file. Which
 * files a unit has is decided without the dice, from its number and the size and shape of the
 * program. SampleUnitText builds a single unit from a Dice of its own.
 */
#include "pascal_source.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

namespace bench {

namespace {

constexpr int kLinesPerFile = 100;
constexpr const char* kCrLf = "\r\n";

// Deterministic draws: mt19937 is fixed by the standard, the distributions
// are not, so values are taken by modulo.
class Dice {
 public:
  explicit Dice(std::uint32_t seed) : engine_(seed) {}
  // The bound must be above 0. The remainder is taken unsigned, so the result lies in 0 to bound -
  // 1.
  int Below(int bound) { return static_cast<int>(engine_() % static_cast<std::uint32_t>(bound)); }
  bool OneIn(int n) { return Below(n) == 0; }

 private:
  std::mt19937 engine_;
};

// Five digits as the programs of up to 99,999 units always had, six beyond:
// still a DOS name of at most eight characters.
std::string UnitName(int unit) {
  char name[16];
  std::snprintf(name, sizeof name, unit < 100000 ? "U%05d" : "U%06d", unit);
  return name;
}

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The units a unit uses in its interface part.
std::vector<int> Children(int unit, int units, Shape shape) {
  std::vector<int> children;
  if (shape == Shape::kShallow) {
    // This gives up to 300 separate chains: with 650 units, 1 uses 301, 301 uses 601, and 601 is a
    // leaf because 901 is beyond the end.
    if (unit + kShallowWidth <= units) children.push_back(unit + kShallowWidth);
    return children;
  }
  // The ranges of neighbouring units meet without overlap (1 uses 2 to 4, 2 uses 5 to 7), so each
  // unit from 2 on has exactly one parent here. The last range is cut at units: with 6 units, unit
  // 2 uses only 5 and 6.
  for (int child = 3 * unit - 1; child <= 3 * unit + 1 && child <= units; ++child) {
    children.push_back(child);
  }
  return children;
}

// GenerateProgram sets this before it draws any text. SampleUnitText leaves it as it stands:
// kDeep, unless a program of the other shape was generated before.
Shape programShape = Shape::kDeep;  // of the program being generated

bool IsLeaf(int unit, int units) { return Children(unit, units, programShape).empty(); }
bool HasInclude(int unit) { return unit % 10 == 0; }
bool HasDocument(int unit) { return unit % 25 == 0; }
bool StoredInLowerCase(int unit) { return unit % 20 == 0; }
bool HasCompiledUnit(int unit) { return unit % 8 == 0; }
// Only leaves may lack a source: without one, an inner unit would no longer lead the reader to the
// units below it.
bool OnlyCompiled(int unit, int units) { return IsLeaf(unit, units) && unit % 50 == 7; }
bool Missing(int unit, int units) { return IsLeaf(unit, units) && unit % 97 == 3; }

// Word() and Type() draw with the fixed bounds 14 and 7, which must follow the lengths of these
// two tables.
const char* const kWords[] = {"Count", "Index", "Value", "Buffer", "Total", "Name",  "Result",
                              "Token", "Stack", "Node",  "Item",   "Width", "Limit", "Offset"};
const char* const kTypes[] = {"Integer", "Word", "Byte", "LongInt", "Boolean", "Char", "String"};

class UnitWriter {
 public:
  explicit UnitWriter(Dice& dice) : dice_(dice) {}

  // Counts one line per call, so the text must hold no line break of its own or FillTo miscounts.
  void Line(const std::string& text) {
    text_ += text;
    text_ += kCrLf;
    ++lines_;
  }
  int Lines() const { return lines_; }
  std::string Take() { return std::move(text_); }

  std::string Word() { return kWords[dice_.Below(14)]; }
  std::string Type() { return kTypes[dice_.Below(7)]; }
  std::string Ident() { return Word() + Word() + std::to_string(dice_.Below(100)); }

  // A uses clause, one or two names to a line, the last closed by ";".
  void Uses(const std::vector<std::string>& names) {
    if (names.empty()) return;
    // Half of the clauses are split in pairs, so five names fill three lines with the last name
    // alone; the other half stand on one line however many names there are.
    if (dice_.OneIn(2)) {
      Line("uses");
      std::string line = "  ";
      for (std::size_t i = 0; i < names.size(); ++i) {
        line += names[i];
        bool last = i + 1 == names.size();
        line += last ? ";" : ",";
        if (last || i % 2 == 1) {
          Line(line);
          line = "  ";
        } else {
          line += " ";
        }
      }
    } else {
      std::string line = "uses ";
      for (std::size_t i = 0; i < names.size(); ++i) {
        line += names[i];
        line += i + 1 == names.size() ? ";" : ", ";
      }
      Line(line);
    }
  }

  // One procedure: a heading comment, locals, a body of ordinary statements
  // with comments and string literals mixed in.
  void Procedure() {
    std::string name = Ident();
    switch (dice_.Below(3)) {
      case 0:
        Line("{ " + name + ": keeps the " + Lower(Word()) + " and the " + Lower(Word()) +
             " in step }");
        break;
      case 1: Line("(* " + name + " -- called once per " + Lower(Word()) + " *)"); break;
      default:
        Line("{ " + name + " walks the list of " + Lower(Word()) + "s,");
        Line("  stops at the first " + Lower(Word()) + " beyond the limit");
        Line("  and returns what it found there. }");
    }
    Line("procedure " + name + "(var " + Ident() + ": " + Type() + ");");
    Line("var");
    for (int i = 0; i < 2; ++i) Line("  " + Ident() + ", " + Ident() + ": " + Type() + ";");
    Line("begin");
    int statements = 6 + dice_.Below(8);
    for (int i = 0; i < statements; ++i) Statement();
    Line("end;");
    Line("");
  }

  void Statement() {
    // Both names are drawn before the form is chosen, so even a form that prints a name twice
    // repeats the same one.
    std::string a = Ident(), b = Ident();
    switch (dice_.Below(10)) {
      case 0: Line("  " + a + " := " + b + " + 1;"); break;
      case 1: Line("  if " + a + " > " + b + " then " + a + " := " + b + ";"); break;
      case 2: Line("  WriteLn('" + Word() + ": ', " + a + ", ', ', " + b + ");"); break;
      case 3: Line("  " + a + " := " + b + "; { " + Lower(Word()) + " first }"); break;
      case 4: Line("  for I := 1 to " + a + " do " + b + " := " + b + " + Data[I];"); break;
      case 5: Line("  " + a + " := Copy(" + b + ", 1, 8); (* cut *)"); break;
      case 6: Line("  while " + a + " < " + b + " do Inc(" + a + ");"); break;
      case 7: Line("    case " + a + " of 0: Exit; 1, 2: " + b + " := 0; end;"); break;
      case 8: Line("  {$R-} " + a + " := Buffer[" + b + "]; {$R+}"); break;
      default: Line("  " + a + " := Ord(" + b + "[1]) * 2;");
    }
  }

  // Gives at least lines - 1 lines, not an exact count. A procedure takes 14 to 23 lines and may
  // start at line count 89 when lines is 100, which ends at up to 112; single statements close a
  // gap that remains.
  void FillTo(int lines) {
    while (lines_ < lines - 10) Procedure();
    while (lines_ < lines - 1) Statement();
  }

 private:
  Dice& dice_;
  std::string text_;
  int lines_ = 0;
};

std::string SourceSpelling(Dice& dice, const std::string& name) {
  // Sources spell unit names in any case; the scanner upper-cases them.
  return dice.OneIn(4) ? Lower(name) : name;
}

std::string UnitText(int unit, int units, Dice& dice) {
  UnitWriter w(dice);
  std::string name = UnitName(unit);
  w.Line("{ ==========================================================");
  w.Line("  Unit " + name + ": " + w.Ident() + " and " + w.Ident());
  w.Line("  ========================================================== }");
  w.Line("unit " + name + ";");
  w.Line("{$R-,S-,I+}");
  w.Line("");
  w.Line("interface");
  w.Line("");
  // Dos comes first in every unit, so a leaf has a uses clause too.
  std::vector<std::string> children = {"Dos"};
  for (int child : Children(unit, units, programShape)) {
    children.push_back(SourceSpelling(dice, UnitName(child)));
  }
  w.Uses(children);
  w.Line("");
  w.Line("type");
  w.Line("  T" + name + " = record " + w.Ident() + ": " + w.Type() + "; end;");
  w.Line("");
  w.Line("procedure " + w.Ident() + "(var " + w.Ident() + ": T" + name + ");");
  w.Line("function " + w.Ident() + ": " + w.Type() + ";");
  w.Line("");
  w.Line("implementation");
  w.Line("");
  // The random picks cover 1 to units and may hit this unit itself, one of its children or the
  // same unit twice.
  w.Uses({"Crt", SourceSpelling(dice, UnitName(1 + dice.Below(units))),
          SourceSpelling(dice, UnitName(1 + dice.Below(units)))});
  if (HasInclude(unit)) {
    // HasInclude passes multiples of 10 only, so the two comment styles alternate: unit 10 gets
    // the brace form, unit 20 the other.
    w.Line(unit % 20 == 0 ? "(*$I " + name + ".INC*)" : "{$I " + name + ".INC}");
  }
  if (HasDocument(unit)) {
    // Units 50 and 100 name their document twice over two lines, units 25 and 75 once on one line.
    if (unit % 50 == 0) {
      w.Line("{TALYPACK INCLUDE: " + name + ".DOC,");
      w.Line("   " + name + ".DOC}");
    } else {
      w.Line("{TALLYPACK INCLUDE: " + name + ".DOC}");
    }
  }
  w.Line("");
  w.Line("(* Local state of the unit.");
  w.Line("   Kept between calls. *)");
  w.Line("var");
  w.Line("  " + w.Ident() + ": " + w.Type() + ";");
  w.Line("");
  w.FillTo(kLinesPerFile);
  w.Line("end.");
  return w.Take();
}

std::string IncludeText(const std::string& name, Dice& dice) {
  UnitWriter w(dice);
  w.Line("{ " + name + ": shared declarations }");
  w.Line("const");
  w.Line("  Max" + w.Word() + " = " + std::to_string(dice.Below(1000)) + ";");
  w.FillTo(kLinesPerFile);
  return w.Take();
}

std::string MainText(int units, Dice& dice) {
  UnitWriter w(dice);
  w.Line("{ The main program of the benchmark }");
  w.Line("program Main;");
  w.Line("{$M 16384,0,655360}");
  if (programShape == Shape::kShallow) {
    std::vector<std::string> used = {"Crt", "Dos"};
    for (int unit = 1; unit <= std::min(kShallowWidth, units); ++unit) {
      used.push_back(UnitName(unit));
    }
    w.Uses(used);
  } else {
    // Unit 1 is enough here, since every other unit hangs below it in the deep tree.
    w.Line("uses Crt, Dos,");
    w.Line("  U00001;");
  }
  w.Line("");
  w.FillTo(kLinesPerFile - 4);
  w.Line("begin");
  w.Line("  WriteLn('done');");
  w.Line("end.");
  return w.Take();
}

}  // namespace

void GenerateProgram(int units, std::uint32_t seed, Shape shape,
                     const std::function<void(const GeneratedFile&)>& emit) {
  programShape = shape;
  Dice dice(seed);
  emit({"MAIN.PAS", MainText(units, dice), true});
  for (int unit = 1; unit <= units; ++unit) {
    std::string name = UnitName(unit);
    // Only the name on disk changes. Unit 20 is stored as u00020.pas while its own text still asks
    // for U00020.INC, so finding the include takes a lookup that ignores case.
    auto onDisk = [&](const std::string& file) {
      return StoredInLowerCase(unit) ? Lower(file) : file;
    };
    // Every unit's text is drawn, stored or not, so that the bytes of one
    // unit do not depend on which others are left out.
    std::string text = UnitText(unit, units, dice);
    // Drawn even if the source is then left out, as for unit 100 of 200, a leaf with 100 % 97 ==
    // 3; skipping it would shift the draws of unit 101 onwards.
    std::string include = HasInclude(unit) ? IncludeText(name, dice) : std::string();
    bool fSource = !Missing(unit, units) && !OnlyCompiled(unit, units);
    // The file passed to emit is a temporary, so a callback must copy whatever it keeps beyond the
    // call.
    if (fSource) emit({onDisk(name + ".PAS"), std::move(text), true});
    // A leaf that meets both rules, such as 3107 of 5000 in the deep shape, still gets its
    // compiled unit.
    if (OnlyCompiled(unit, units) || (fSource && HasCompiledUnit(unit))) {
      emit({onDisk(name + ".TPU"), "TPU9" + name, false});
    }
    if (fSource && HasInclude(unit)) emit({onDisk(name + ".INC"), std::move(include), true});
    if (fSource && HasDocument(unit)) {
      emit({onDisk(name + ".DOC"), "Notes on " + name + "\r\n", false});
    }
  }
}

std::string SampleUnitText(int unit, int units, std::uint32_t seed) {
  // Seeding with seed + unit makes the text independent of other units, but it differs from the
  // draws the same unit gets inside GenerateProgram. Seed 1989 with unit 2 starts the same
  // sequence as seed 1990 with unit 1.
  Dice dice(seed + static_cast<std::uint32_t>(unit));
  return UnitText(unit, units, dice);
}

}  // namespace bench
