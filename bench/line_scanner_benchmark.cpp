// ScanLine in lines per second: over the lines of generated units (the mix
// a real program gives: mostly code, some comments, a few uses clauses and
// directives), and over the hard cases of the scanner, line by line.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "base/context.h"
#include "memory_machine.h"
#include "pascal_source.h"
#include "scan/file_list.h"
#include "scan/line_scanner.h"

namespace {

constexpr int kSampleUnits = 200;
constexpr int kProgramUnits = 10000;

// Counts the names handed on, the cheapest sink there is.
class CountNames final : public talypack::NameSink {
 public:
  void AddFile(const talypack::ShortText&, bool) override { ++handed; }
  long handed = 0;
};

std::vector<talypack::ShortText> LinesOf(const std::string& text) {
  std::vector<talypack::ShortText> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.emplace_back(std::string_view(text).substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

const std::vector<talypack::ShortText>& RealisticMix() {
  static const std::vector<talypack::ShortText> lines = [] {
    std::string text;
    for (int unit = 1; unit <= kSampleUnits; ++unit) {
      text += bench::SampleUnitText(unit * 37 % kProgramUnits + 1, kProgramUnits, 1989u);
    }
    return LinesOf(text);
  }();
  return lines;
}

// The hard cases, each group scanned from cleared flags.
const std::vector<std::vector<talypack::ShortText>>& HardCases() {
  static const std::vector<std::vector<talypack::ShortText>> groups = {
      {"uses Dos, Crt, MyUnit;"},
      {"USES A,", "  B, C;"},
      {"USES", "  DOS,", "  MYLIB;"},
      {"{$I DEFS.INC}"},
      {"(*$I DEFS.INC*)"},
      {"  {$i defs}"},
      {"{$I+}", "{$I-}"},
      {"x := 1; {$I DEFS.INC}"},
      {"{$I A.INC}{$I B.INC}"},
      {"{$I A.INC}(*$I B.INC*)"},
      {"{$I A.INC"},
      {"{$I DOS}"},
      {"{ comment } USES X;"},
      {"{ comment }USES X;"},
      {"x := 1; { uses Y; }"},
      {"{TALLYPACK INCLUDE: README.DOC,MAKE.BAT}"},
      {"{TALLYPACK INCLUDE: A.DOC,", "   B.DOC,", "   C.DOC}"},
      {"(*TALLYPACK INCLUDE: A.DOC, B.DOC*)"},
      {"{TALLYPACK INCLUDE A.DOC}"},
      {"{TALLYPACK INCLUDE: A.DOC} {TALYPACK INCLUDE: B.DOC}"},
      {"USES A; {TALLYPACK INCLUDE: X.DOC}"},
      {"{ TALLYPACK INCLUDE : A.DOC }"},
      {"{TALLYPACK INCLUDE: A.DOC} { see A, B }"},
      {"X := 0; { note } {TALLYPACK INCLUDE: A.DOC,", "B.DOC}"},
      {"USES A; VAR X, Y: INTEGER;"},
      {"USESCOUNT := 1;"},
      {"{ This program", "  uses nothing }", "uses Printer, Graph;"},
      {"WRITELN('{');", "USES A;", "X := 0; } USES B;", "USES C;"},
      {"(* a { b *)USES X;"},
      {"(*)USES X;"},
      {"\tUSES X;"},
      {"USES A, { comment", " still } B;"},
      {"USES A,,B;"},
      {"{TALLYPACK INCLUDE: A.DOC,", "USES.TXT}"},
      {"{ big comment", "TALLYPACK INCLUDE: X.DOC", "}"},
      {"", "   "},
      {"unit X; uses A;"},
      {"uses A, { the B unit } B;"},
      {"USES A; { comment }"},
  };
  return groups;
}

void ScanMix(benchmark::State& state) {
  CountNames names;
  talypack::ScanState scan;
  const auto& lines = RealisticMix();
  for (auto _ : state) {
    for (const talypack::ShortText& line : lines) talypack::ScanLine(scan, line, names);
  }
  benchmark::DoNotOptimize(names.handed);
  state.SetItemsProcessed(state.iterations() * static_cast<long>(lines.size()));
  state.counters["lines"] = static_cast<double>(lines.size());
}
BENCHMARK(ScanMix)->Name("ScanLine/realistic_mix");

// The same lines with the real list behind the scanner: every name is
// normalised and looked up in the list (after the first pass all of them are
// already listed).
void ScanMixIntoList(benchmark::State& state) {
  bench::MemoryMachine machine;
  talypack::Context context(machine);
  talypack::FileList list(context);
  talypack::ScanState scan;
  const auto& lines = RealisticMix();
  for (auto _ : state) {
    for (const talypack::ShortText& line : lines) talypack::ScanLine(scan, line, list);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(lines.size()));
  list.Release();
}
BENCHMARK(ScanMixIntoList)->Name("ScanLine/realistic_mix_into_list");

void ScanHardCases(benchmark::State& state) {
  CountNames names;
  talypack::ScanState scan;
  long lines = 0;
  for (const auto& group : HardCases()) lines += static_cast<long>(group.size());
  for (auto _ : state) {
    for (const auto& group : HardCases()) {
      talypack::ClearScanFlags(scan);
      for (const talypack::ShortText& line : group) talypack::ScanLine(scan, line, names);
    }
  }
  benchmark::DoNotOptimize(names.handed);
  state.SetItemsProcessed(state.iterations() * lines);
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(ScanHardCases)->Name("ScanLine/hard_cases");

}  // namespace
