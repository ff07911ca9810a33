// ReadTextLine in bytes per second, over a file held in memory: generated
// sources with CR LF line ends, the same with LF-only line ends, and lines of
// 300 characters that are cut at 255 (the rest is skipped).
#include <benchmark/benchmark.h>

#include <string>

#include "base/text_file.h"
#include "memory_machine.h"
#include "pascal_source.h"

namespace {

constexpr int kProgramUnits = 10000;

std::string Sources() {
  std::string text;
  // The shift binds before the comparison, so whole units are added until the text reaches 4 MiB.
  for (int unit = 1; text.size() < 4u << 20; ++unit) {
    text += bench::SampleUnitText(unit, kProgramUnits, 1989u);
  }
  return text;
}

// Compacts in place: the write position never passes the read position, and the resize drops the
// leftover tail.
std::string WithLfOnly(std::string text) {
  std::size_t kept = 0;
  for (char c : text) {
    if (c != '\r') text[kept++] = c;
  }
  text.resize(kept);
  return text;
}

std::string LongLines() {
  std::string text;
  while (text.size() < 4u << 20) text += std::string(300, 'x') + "\r\n";
  return text;
}

// The machine and the file are shared by all three benchmarks, so the text is replaced before each
// run, while nothing is open.
void ReadAll(benchmark::State& state, const std::string& content) {
  static bench::MemoryMachine machine;
  machine.files["SOURCE.PAS"] = content;
  talypack::Context context(machine);
  static talypack::TextFile file;
  talypack::ShortText line;
  long lines = 0;
  for (auto _ : state) {
    if (talypack::OpenForReading(context, file, "SOURCE.PAS") != dos::kOk) {
      state.SkipWithError("cannot open");
      return;
    }
    while (!talypack::AtEndOfText(context, file)) {
      talypack::ReadTextLine(context, file, line);
      ++lines;
    }
    // The machine holds one open file, so each pass must close it before the next opens it.
    talypack::CloseTextFile(context, file);
    benchmark::DoNotOptimize(line);
  }
  // Counts the whole content, including line ends and the skipped part of long lines.
  state.SetBytesProcessed(state.iterations() * static_cast<long>(content.size()));
  state.counters["lines/s"] =
      benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
}

void ReadSources(benchmark::State& state) {
  // Static because the library may call this function several times while it settles the iteration
  // count; the text is built once, outside the timed loop.
  static const std::string content = Sources();
  ReadAll(state, content);
}
BENCHMARK(ReadSources)->Name("ReadTextLine/sources");

void ReadLfSources(benchmark::State& state) {
  static const std::string content = WithLfOnly(Sources());
  ReadAll(state, content);
}
BENCHMARK(ReadLfSources)->Name("ReadTextLine/sources_lf_only");

void ReadLongLines(benchmark::State& state) {
  static const std::string content = LongLines();
  ReadAll(state, content);
}
BENCHMARK(ReadLongLines)->Name("ReadTextLine/long_lines");

}  // namespace
