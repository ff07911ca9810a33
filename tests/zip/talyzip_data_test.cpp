// How talyzip stores the data of files of every size: one rule for the
// method and its level, large files in blocks on every processor, the
// memory budget, files that change or cannot be read.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "zip/exit_codes.h"
#include "zip/talyzip_fixture.h"

namespace zip_tests {
namespace {

// A file of zeros that takes no room on disk: larger than any block or
// budget, yet quick to make and to read.
void MakeSparse(const std::string& path, std::uintmax_t size) {
  std::ofstream(path).close();
  std::filesystem::resize_file(path, size);
}

std::uintmax_t EntrySize(const std::string& zip, const std::string& entry) {
  const CommandResult listing = Shell("unzip -Z -l '" + zip + "' '" + entry + "'");
  std::istringstream fields(listing.out);
  std::vector<std::string> words;
  for (std::string word; fields >> word;) words.push_back(word);
  // mode, version, system, size, type, packed size, method, date, time, name
  return words.size() >= 6 ? std::stoull(words[words.size() - 5]) : 0;
}

TEST_F(Talyzip, EveryDeflatedEntryCarriesItsLevelAndShowsItsRatioWhateverItsSize) {
  WriteAt("small.pas", TextBytes(20000, 1), t0);
  MakeSparse(Path("large.dat"), 70u << 20);  // beyond what was once packed ahead
  const struct {
    const char* option;
    const char* method;
  } levels[] = {{"-ex", "DEFX"}, {"-en", "DEFN"}, {"-ef", "DEFF"}, {"-es", "DEFS"}};
  for (const auto& level : levels) {
    SCOPED_TRACE(level.option);
    const std::string zip = std::string(level.method) + ".ZIP";
    // The large file once is enough to show that it goes the same way.
    const bool withLarge = std::string(level.option) == "-ex";
    std::vector<std::string> args = {level.option, zip, "small.pas"};
    if (withLarge) args.push_back("large.dat");
    const e2e::RunResult run = Run(args);
    ASSERT_EQ(run.exitCode, 0) << run.out;
    EXPECT_NE(run.out.find("  adding: small.pas (deflated "), std::string::npos) << run.out;
    // zipinfo's letters: defX maximum, defN normal, defF fast, defS super-fast.
    const std::string method = "def" + std::string(1, level.method[3]);
    EXPECT_EQ(EntryMethod(Path(zip), "small.pas"), method);
    if (!withLarge) continue;
    EXPECT_NE(run.out.find("  adding: large.dat (deflated 100%)"), std::string::npos) << run.out;
    EXPECT_EQ(EntryMethod(Path(zip), "large.dat"), method);
  }
  for (const char* zip : {"DEFX.ZIP", "DEFS.ZIP"}) ExpectTestsClean(zip);
}

// Bytes of 251 values, evenly drawn: deflate's dynamic blocks come out
// barely smaller than stored ones.
std::string NearlyNoise(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random() % 251);
  return bytes;
}

// Noise with short pieces of itself repeated from far back: matches of 3 to
// 5 bytes cost deflate nearly what their bytes do.
std::string ShortRepeats(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes = NoiseBytes(size, seed);
  for (std::size_t at = 40000; at + 5 < size; at += 3 + random() % 9) {
    const std::size_t length = 3 + random() % 3;
    bytes.replace(at, length, bytes, at - 1 - random() % 32000, length);
  }
  return bytes;
}

TEST_F(Talyzip, TheWorstInputsOfEverySizeAreStoredWhole) {
  const std::size_t block = 1 << 20;
  // Small files are judged by the worker itself, up to 64 KiB.
  const std::size_t small = 64 << 10;
  const std::size_t sizes[] = {0,         1,     small,     small + 1,
                               block - 1, block, block + 1, 3 * block + 777};
  std::vector<std::string> names;
  for (const std::size_t size : sizes) {
    const std::string suffix = std::to_string(size) + ".bin";
    WriteAt("noise" + suffix, NoiseBytes(size, 11), t0);
    WriteAt("nearly" + suffix, NearlyNoise(size, 12), t0);
    WriteAt("repeats" + suffix, ShortRepeats(size, 13), t0);
    for (const char* kind : {"noise", "nearly", "repeats"}) names.push_back(kind + suffix);
  }
  for (const std::string level : {"-e0", "-eS", "-eF", "-eN", "-eX"}) {
    SCOPED_TRACE(level);
    const std::string zip = "W" + level.substr(2) + ".ZIP";
    std::vector<std::string> args = {level, zip};
    args.insert(args.end(), names.begin(), names.end());
    const e2e::RunResult run = RunWithMessages(args);
    ASSERT_EQ(run.exitCode, 0) << run.out;
    for (const std::string& name : names) {
      EXPECT_TRUE(EntryBytes(Path(zip), name) == FileBytes(Path(name))) << name;
    }
    ExpectTestsClean(zip);
  }
}

TEST_F(Talyzip, AFileDeflateCannotShrinkIsStoredWhateverItsSize) {
  WriteAt("large.bin", NoiseBytes(65u << 20, 5), t0);
  WriteAt("small.bin", NoiseBytes(3000, 6), t0);
  const e2e::RunResult run = Run({"-ex", "X", "large.bin", "small.bin"});
  ASSERT_EQ(run.exitCode, 0) << run.out;
  EXPECT_EQ(run.out,
            "  adding: large.bin (stored 0%)\n"
            "  adding: small.bin (stored 0%)\n"
            "X.ZIP: 2 added, 0 replaced, 0 unchanged; 2 entries\n");
  // The method is set from inside zip_close (PackedSource): a libzip that
  // read it before asking the source would deflate these.
  EXPECT_EQ(EntryMethod(Path("X.ZIP"), "large.bin"), "stor");
  EXPECT_EQ(EntryMethod(Path("X.ZIP"), "small.bin"), "stor");
  EXPECT_TRUE(EntryBytes(Path("X.ZIP"), "large.bin") == FileBytes(Path("large.bin")));
  ExpectTestsClean("X.ZIP");
}

TEST_F(Talyzip, ALargeFileIsDeflatedInBlocksThatJoinIntoItsBytes) {
  // Blocks of 1 MiB: the text spans six, the last one short.
  const std::string text = TextBytes((5u << 20) + 12345, 2);
  WriteAt("big.pas", text, t0);
  for (const char* budget : {"64", "1"}) {
    SCOPED_TRACE(budget);
    const std::string zip = std::string("B") + budget + ".ZIP";
    const e2e::RunResult run = RunWithMessages({"-ex", zip, "big.pas"}, std::nullopt,
                                               {std::string("TALYZIP_MEMORY=") + budget});
    ASSERT_EQ(run.exitCode, 0) << run.out;
    EXPECT_EQ(EntryMethod(Path(zip), "big.pas"), "defX");
    EXPECT_TRUE(EntryBytes(Path(zip), "big.pas") == text);
    ExpectTestsClean(zip);
  }
  EXPECT_TRUE(FileBytes(Path("B64.ZIP")) == FileBytes(Path("B1.ZIP")))
      << "the budget changes when blocks are compressed, not what they become";

  // A block deflate cannot shrink, between two that it can: the middle one
  // comes out as stored deflate blocks, which end on a byte boundary, the
  // others end anywhere in a byte; every level joins them.
  const std::string mixed =
      TextBytes(1u << 20, 3) + NoiseBytes(1u << 20, 4) + TextBytes((3u << 19) + 5, 5);
  WriteAt("mixed.bin", mixed, t0);
  for (const char* level : {"-ex", "-en", "-es"}) {
    SCOPED_TRACE(level);
    const std::string zip = std::string("M") + (level + 2) + ".ZIP";
    const e2e::RunResult run = RunWithMessages({level, zip, "mixed.bin"});
    ASSERT_EQ(run.exitCode, 0) << run.out;
    EXPECT_NE(EntryMethod(Path(zip), "mixed.bin"), "stor");
    EXPECT_TRUE(EntryBytes(Path(zip), "mixed.bin") == mixed);
    ExpectTestsClean(zip);
  }
}

// Beyond the counts and sizes of the first ZIP format: more than 65,535
// entries, and a file of more than 4 GiB (deflated, so that the test
// writes no 4 GiB to disk).
TEST_F(Talyzip, ArchivesBeyondFourGibibytesAnd65535EntriesAreReadByEveryReader) {
  if (Sanitized()) GTEST_SKIP() << "reading 4 GiB under the sanitizer takes minutes";
  std::string list;
  for (int d = 0; d < 70; ++d) {
    for (int f = 0; f < 1000; ++f) {
      const std::string name = "d" + std::to_string(d) + "/f" + std::to_string(f);
      tree.Write(name, std::to_string(d * 1000 + f));
      list += name + "\n";
    }
  }
  tree.Write("many.lst", list);
  e2e::RunResult run = Run({"-p", "MANY", "@many.lst"});
  ASSERT_EQ(run.exitCode, 0) << run.out;
  EXPECT_EQ(EntryNames(Path("MANY.ZIP")).size(), 70000u);
  EXPECT_EQ(EntryBytes(Path("MANY.ZIP"), "d69/f999"), "69999");
  ExpectTestsClean("MANY.ZIP");

  MakeSparse(Path("huge.bin"), (4ull << 30) + 4096);
  tree.Write("after.txt", "after the large one");
  run = Run({"-es", "HUGE", "huge.bin", "after.txt"});
  ASSERT_EQ(run.exitCode, 0) << run.out;
  EXPECT_EQ(EntryBytes(Path("HUGE.ZIP"), "after.txt"), "after the large one");
  const CommandResult test = Shell("unzip -tqq '" + Path("HUGE.ZIP") + "'");
  EXPECT_EQ(test.exitCode, 0) << test.out;
  const CommandResult seven = Shell("7z t '" + Path("HUGE.ZIP") + "' >/dev/null");
  EXPECT_EQ(seven.exitCode, 0) << seven.out;
}

TEST_F(Talyzip, ManySmallFilesAroundLargeOnesComeOutWhole) {
  // Workers take small files while others are deep in a large one, and
  // with a small budget they wait for the writer in between.
  std::vector<std::string> names;
  for (int i = 0; i < 300; ++i) {
    names.push_back("u" + std::to_string(i) + ".pas");
    WriteAt(names.back(), TextBytes(100 + i * 37, static_cast<unsigned>(i)), t0);
    if (i == 100) names.push_back("text.dat");
    if (i == 200) names.push_back("noise.dat");
  }
  WriteAt("text.dat", TextBytes((3u << 20) + 5, 7), t0);
  WriteAt("noise.dat", NoiseBytes((2u << 20) + 9, 8), t0);
  for (const char* budget : {"64", "2"}) {
    SCOPED_TRACE(budget);
    const std::string zip = std::string("M") + budget + ".ZIP";
    std::vector<std::string> args = {"-ef", zip};
    args.insert(args.end(), names.begin(), names.end());
    const e2e::RunResult run =
        RunWithMessages(args, std::nullopt, {std::string("TALYZIP_MEMORY=") + budget});
    ASSERT_EQ(run.exitCode, 0) << run.out;
    EXPECT_EQ(EntryNames(Path(zip)), std::set<std::string>(names.begin(), names.end()));
    for (const std::string& name : {names[0], names[101], names[202], names.back()}) {
      EXPECT_TRUE(EntryBytes(Path(zip), name) == FileBytes(Path(name))) << name;
    }
    ExpectTestsClean(zip);
  }
}

// Stored entries are begun without waiting for a judgement, so the writer
// may come to the first before any worker has run: on one core, where the
// workers wait behind it, it once read a block that did not exist yet.
TEST_F(Talyzip, StoredEntriesAreWrittenWhenTheWriterComesFirst) {
  WriteAt("a.pas", "unit A;", t0);
  WriteAt("b.pas", std::string(200000, 'b'), t0);
  e2e::RunOptions options;
  options.program = TALYZIP_BINARY;
  options.cwd = tree.Path();
  options.cores = 1;
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    options.args = {"-e0", "R" + std::to_string(round), "a.pas", "b.pas"};
    const e2e::RunResult run = e2e::RunProgram(options);
    ASSERT_EQ(run.signal, 0);
    ASSERT_EQ(run.exitCode, 0) << run.out;
  }
  EXPECT_EQ(EntryBytes(Path("R39.ZIP"), "b.pas"), std::string(200000, 'b'));
  ExpectTestsClean("R39.ZIP");
}

TEST_F(Talyzip, AFileTooLargeForTheBudgetIsJudgedByItsFirstPart) {
  // Noise first and text after: deflate shrinks the whole file, but not the
  // part of it that fits in a small budget.
  WriteAt("noise-first.dat", NoiseBytes(4u << 20, 3) + TextBytes(8u << 20, 4), t0);
  WriteAt("text-first.dat", TextBytes(4u << 20, 5) + NoiseBytes(8u << 20, 6), t0);
  struct Case {
    const char* budget;
    const char* noiseFirst;
    const char* textFirst;
  };
  for (const Case& c : {Case{"64", "defN", "defN"}, Case{"2", "stor", "defN"}}) {
    SCOPED_TRACE(c.budget);
    const std::string zip = std::string("J") + c.budget + ".ZIP";
    const e2e::RunResult run =
        RunWithMessages({zip, "noise-first.dat", "text-first.dat"}, std::nullopt,
                        {std::string("TALYZIP_MEMORY=") + c.budget});
    ASSERT_EQ(run.exitCode, 0) << run.out;
    EXPECT_EQ(EntryMethod(Path(zip), "noise-first.dat"), c.noiseFirst);
    EXPECT_EQ(EntryMethod(Path(zip), "text-first.dat"), c.textFirst);
    EXPECT_LT(EntrySize(Path(zip), "text-first.dat"), 12u << 20)
        << "a deflated entry is never larger than its file";
    EXPECT_TRUE(EntryBytes(Path(zip), "noise-first.dat") == FileBytes(Path("noise-first.dat")));
    EXPECT_TRUE(EntryBytes(Path(zip), "text-first.dat") == FileBytes(Path("text-first.dat")));
    ExpectTestsClean(zip);
  }
}

TEST_F(Talyzip, MemoryStaysNearTheBudgetHoweverMuchDataThereIs) {
  if (Sanitized()) GTEST_SKIP() << "the sanitizer's own memory hides the figure";
  std::string list;
  for (int i = 0; i < 16; ++i) {
    const std::string name = "unit" + std::to_string(i) + ".pas";
    WriteAt(name, TextBytes(4u << 20, static_cast<unsigned>(i)), t0);
    list += name + "\n";
  }
  tree.Write("files.lst", list);
  const e2e::RunResult run =
      RunWithMessages({"-es", "X", "@files.lst"}, std::nullopt, {"TALYZIP_MEMORY=8"});
  ASSERT_EQ(run.exitCode, 0) << run.out;
  // 64 MiB of files against a budget of 8 MiB, the deflate state of every
  // processor and the program itself.
  EXPECT_LT(run.peakResidentKiB, 48 * 1024) << "peak resident KiB";
  ExpectTestsClean("X.ZIP");
}

TEST_F(Talyzip, UnderAnAddressSpaceLimitOnOneCoreOrAllTheArchiveIsWhole) {
  if (Sanitized()) GTEST_SKIP() << "the sanitizer maps far more than any limit here";
  // A thread per processor with a default stack, and the default budget,
  // would not fit under these limits on a machine of many processors.
  WriteAt("tiny.txt", "hello\n", t0);
  std::string list = "tiny.txt\n";
  for (int i = 0; i < 12; ++i) {
    const std::string name = "part" + std::to_string(i) + ".txt";
    WriteAt(name, TextBytes(3u << 19, static_cast<unsigned>(i)), t0);
    list += name + "\n";
  }
  tree.Write("files.lst", list);
  for (const unsigned long mebibytes : {32ul, 48ul, 96ul}) {
    for (const int cores : {1, 0}) {
      SCOPED_TRACE(std::to_string(mebibytes) + " MiB, cores " + std::to_string(cores));
      for (const char* zip : {"T.ZIP", "A.ZIP"}) std::filesystem::remove(Path(zip));
      e2e::RunOptions options;
      options.program = TALYZIP_BINARY;
      options.cwd = tree.Path();
      options.addressSpaceLimit = mebibytes << 20;
      options.cores = cores;
      options.fStderrToStdout = true;
      options.args = {"-ex", "T", "tiny.txt"};
      e2e::RunResult run = e2e::RunProgram(options);
      ASSERT_EQ(run.exitCode, 0) << run.out;
      EXPECT_EQ(EntryBytes(Path("T.ZIP"), "tiny.txt"), "hello\n");
      options.args = {"-ex", "A", "@files.lst"};
      run = e2e::RunProgram(options);
      ASSERT_EQ(run.exitCode, 0) << run.out;
      EXPECT_EQ(EntryNames(Path("A.ZIP")).size(), 13u);
      ExpectTestsClean("A.ZIP");
    }
  }
}

TEST_F(Talyzip, AFileThatChangesSizeWhileReadIsStoredAsReadAndWarnedAbout) {
  // The kernel's files tell sizes their reads do not keep to: /proc ones
  // say 0 and go on, /sys ones say a page and end sooner.
  const std::string grows = "/proc/version";
  const std::string shrinks = "/sys/kernel/mm/transparent_hugepage/enabled";
  if (access(grows.c_str(), R_OK) != 0 || access(shrinks.c_str(), R_OK) != 0) {
    GTEST_SKIP() << "no " << grows << " or " << shrinks;
  }
  const e2e::RunResult run = RunWithMessages({"X", grows, shrinks});
  EXPECT_EQ(run.exitCode, talyzip::kFilesNotFound) << run.out;
  EXPECT_NE(run.out.find("talyzip: warning: " + grows +
                         " changed size while it was read: 0 bytes stored of 0 expected"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("talyzip: warning: " + shrinks + " changed size while it was read: "),
            std::string::npos)
      << run.out;
  EXPECT_EQ(EntryBytes(Path("X.ZIP"), "enabled"), FileBytes(shrinks));
  EXPECT_EQ(EntryBytes(Path("X.ZIP"), "version"), "") << "cut at the size it had when found";
  ExpectTestsClean("X.ZIP");
}

TEST_F(Talyzip, AFileThatCannotBeReadIsNamedWhateverItsSize) {
  WriteAt("a.pas", "a", t0);
  WriteAt("z.pas", TextBytes(300000, 9), t0);
  ASSERT_EQ(Run({"X", "a.pas"}).exitCode, 0);
  const std::string before = FileBytes(Path("X.ZIP"));
  for (const char* name : {"small.bin", "large.bin"}) {
    SCOPED_TRACE(name);
    if (std::string(name) == "small.bin") {
      tree.Write(name, "b");
    } else {
      MakeSparse(Path(name), 70u << 20);
    }
    tree.Chmod(name, 0);
    e2e::RunOptions options;
    options.program = TALYZIP_BINARY;
    options.cwd = tree.Path();
    options.args = {"X", "a.pas", name, "z.pas"};  // in the middle
    options.fAsNobody = true;
    options.fStderrToStdout = true;
    tree.Chmod(".", 0777);
    const e2e::RunResult run = e2e::RunProgram(options);
    EXPECT_EQ(run.exitCode, talyzip::kFileUnreadable) << run.out;
    EXPECT_NE(run.out.find(std::string("talyzip: cannot read ") + name +
                           ": Permission denied; X.ZIP is unchanged\n"),
              std::string::npos)
        << run.out;
    EXPECT_TRUE(FileBytes(Path("X.ZIP")) == before) << "X.ZIP changed";
    tree.Chmod(name, 0644);
    std::filesystem::remove(Path(name));
  }
}

}  // namespace
}  // namespace zip_tests
