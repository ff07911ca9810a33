// The command line of talyzip, PKZIP 2 style:
//   talyzip [options] zipfile [@listfile ...] [files ...]
// Options begin with '-' wherever they stand; letters may be combined
// ("-rp", "-uex").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace talyzip {

enum class Action { kAdd, kUpdate, kFreshen, kDelete, kView };

// Deflate levels of -ex, -en, -ef, -es; 0 stores.
inline constexpr int kLevelMaximum = 9;
inline constexpr int kLevelNormal = 6;
inline constexpr int kLevelFast = 3;
inline constexpr int kLevelSuperFast = 1;
inline constexpr int kLevelStored = 0;

inline constexpr std::uint64_t kDefaultMemoryBudget = 64ull << 20;
inline constexpr unsigned kAnyNumberOfWorkers = ~0u;

struct Settings {
  Action action = Action::kAdd;
  int level = kLevelNormal;
  bool fPaths = false;                 // -p: store the relative paths given
  bool fRecurse = false;               // -r: recurse into directories
  std::string zipName;                 // as typed, with ".ZIP" added when it had no extension
  std::vector<std::string> listFiles;  // the names after '@'
  std::vector<std::string> names;      // file names and wildcards, in order
  // What the data compressed ahead of the archive writer may take.
  std::uint64_t memoryBudget = kDefaultMemoryBudget;
  // The most workers that compress ahead of the writer; see WorkersWithin.
  unsigned mostWorkers = kAnyNumberOfWorkers;
};

struct ParseResult {
  bool fOk = false;
  std::string error;  // why the command line was refused
  Settings settings;
};

ParseResult ParseCommandLine(const std::vector<std::string>& arguments);

// The name with ".ZIP" added when its last part has no dot.
std::string WithZipExtension(const std::string& name);

// The memory budget of TALYZIP_MEMORY, a whole number of MiB from 1 on;
// without it (null) the default; anything else gives the default with a
// warning.
std::uint64_t MemoryBudget(const char* value, std::string& warning);

// The budget fitted to the memory the process may map: at most a quarter
// of it, leaving the rest to the program, its threads and the ZIP
// library's record of the entries; never below 1 MiB.
std::uint64_t BudgetWithin(std::uint64_t budget, std::uint64_t memoryLimit);

// The most workers the memory the process may map leaves room for, each
// with its deflaters' state (workerBytes), within the quarter of it that
// the budget leaves; at least one, and any number without a limit.
unsigned WorkersWithin(std::uint64_t memoryLimit, std::uint64_t workerBytes);

// The usage text, one line per option.
const char* UsageText();

}  // namespace talyzip
