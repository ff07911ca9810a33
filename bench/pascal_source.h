// Synthetic Turbo Pascal programs for the benchmarks: a main program and N
// units in a dependency graph, with the kinds of lines real sources hold
// (comments of both kinds, some spanning lines, uses clauses over several
// lines, include directives, special include comments, compiler directives),
// about 100 lines per file, CR LF line ends. The same seed gives the same
// bytes on every machine.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace bench {

struct GeneratedFile {
  std::string hostName;  // the name on disk; some are in lower case
  std::string text;
  bool fRead = false;  // the tool opens and reads this file
};

// How the units use each other. kDeep: unit i (1..units) uses units
// 3i-1 .. 3i+1, and the main program uses U00001, so thousands of names are
// known ahead of the one being read. kShallow: the main program uses the
// first kShallowWidth units and unit i uses unit i + kShallowWidth, so the
// names are found at a steady pace, only that many ahead.
enum class Shape { kDeep, kShallow };
inline constexpr int kShallowWidth = 300;

// Each unit also names two units at random, which are then already listed.
// Every 10th unit has an include file, every 25th a special include comment
// naming a document, every 20th is stored in lower case, every 8th has a
// compiled unit beside it. Some leaves have only their compiled unit, a few
// are missing altogether.
void GenerateProgram(int units, std::uint32_t seed, Shape shape,
                     const std::function<void(const GeneratedFile&)>& emit);

// The text of one unit of such a program, for benchmarks that need
// realistic lines without a file system.
std::string SampleUnitText(int unit, int units, std::uint32_t seed);

}  // namespace bench
