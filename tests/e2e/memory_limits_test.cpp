// The built binary under real memory limits (RLIMIT_AS, RLIMIT_DATA): memory
// that runs out ends the run with 203 and erases the list, or the run ends
// as it would with room to spare; hints that do not fit are left out with
// one line; a directory too large to list in memory is still searched; and
// the ending never depends on the number of cores.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace e2e {
namespace {

constexpr unsigned long kMiB = 1024 * 1024;
constexpr const char* kListOutOfMemory = "TALYPACK: Not enough memory for the list of files!";
constexpr const char* kOutOfMemory = "TALYPACK: Not enough memory!";
const std::string kHintsLeftOut =
    "talypack: not enough memory for the hints: they are left out\r\n";

// An archiver stand-in that keeps a copy of the list it was given.
void WriteStandIn(const TempTree& tree) {
  tree.Write("PKZIP.EXE", "#!/bin/sh\nexec /bin/cp TALYPACK.DAT HANDED.LST\n");
  tree.Chmod("PKZIP.EXE", 0755);
}

enum class Limit { kAddressSpace, kData };

struct Outcome {
  RunResult run;
  bool fHanded = false;  // the archiver ran and was given a list
  std::string handed;    // that list
  bool fListLeft = false;
};

// Runs MAIN in the tree under the limit of bytes (none when 0), on the first
// cores (all when 0).
Outcome RunUnder(const TempTree& tree, Limit kind, unsigned long bytes, int cores = 0) {
  RunOptions options;
  options.cwd = tree.Path();
  options.args = {"MAIN"};
  options.env = {"PATH=/nonexistent"};
  options.cores = cores;
  if (bytes != 0) {
    (kind == Limit::kAddressSpace ? options.addressSpaceLimit : options.dataLimit) = bytes;
  }
  Outcome outcome;
  unlink(tree.PathOf("HANDED.LST").c_str());
  outcome.run = RunProgram(options);
  outcome.fHanded = tree.Exists("HANDED.LST");
  if (outcome.fHanded) outcome.handed = tree.Read("HANDED.LST");
  outcome.fListLeft = tree.Exists("TALYPACK.DAT");
  return outcome;
}

std::string LastLine(const RunResult& run) {
  std::vector<std::string> lines = Lines(run.out);
  return lines.empty() ? "" : lines.back();
}

const char* KindName(Limit kind) {
  return kind == Limit::kAddressSpace ? "RLIMIT_AS" : "RLIMIT_DATA";
}

class MemoryLimits : public testing::Test {
 protected:
  void SetUp() override {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer reserves far more memory than any limit here leaves";
#endif
  }
};

// The hints' search keeps a set of the names it looks for: 200,000 units on
// no disk fit in the list under these limits, and some of them not in the
// hints as well. Each run ends as one with room to spare, with the hints or
// the one line in their place, or with 203; never otherwise.
TEST_F(MemoryLimits, HintsThatDoNotFitAreLeftOutWithOneLine) {
  TempTree tree;
  std::string source;
  for (int i = 0; i < 200000; i += 20) {
    source += "USES N" + std::to_string(i);
    for (int k = 1; k < 20; ++k) source += ", N" + std::to_string(i + k);
    source += ";\r\n";
  }
  tree.Write("MAIN.PAS", source);
  WriteStandIn(tree);
  const Outcome roomy = RunUnder(tree, Limit::kAddressSpace, 0);
  ASSERT_EQ(roomy.run.exitCode, 0) << roomy.run.err;
  ASSERT_NE(roomy.run.err.find("200000 not found"), std::string::npos) << roomy.run.err;
  int leftOut = 0;
  for (Limit kind : {Limit::kAddressSpace, Limit::kData}) {
    for (unsigned long mib = 60; mib <= 96; mib += 2) {
      SCOPED_TRACE(std::string(KindName(kind)) + " " + std::to_string(mib) + " MiB");
      Outcome limited = RunUnder(tree, kind, mib * kMiB);
      EXPECT_FALSE(limited.fListLeft);
      if (limited.run.exitCode == 203) {
        EXPECT_TRUE(LastLine(limited.run) == kListOutOfMemory ||
                    LastLine(limited.run) == kOutOfMemory)
            << LastLine(limited.run);
        EXPECT_FALSE(limited.fHanded);
        continue;
      }
      ASSERT_EQ(limited.run.exitCode, 0) << limited.run.err.substr(0, 500);
      EXPECT_EQ(limited.run.out, roomy.run.out);
      EXPECT_EQ(limited.handed, roomy.handed);
      if (limited.run.err == kHintsLeftOut + kHintsLeftOut) {
        ++leftOut;
      } else {
        EXPECT_EQ(limited.run.err, roomy.run.err);
      }
    }
  }
  EXPECT_GT(leftOut, 0) << "no limit fit the list and not the hints";
}

// A directory of 100,000 entries whose listing does not fit: the main source
// and the files it names, in another letter case than on disk and under a
// wildcard, are found all the same, and the run is the one with room to
// spare. Where the listing fits and the list file's own entry in it does
// not, the listing is dropped, and the list file is still erased.
TEST_F(MemoryLimits, ADirectoryTooLargeToListInMemoryIsStillSearched) {
  TempTree tree;
  for (int i = 0; i < 100000; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%06d.txt", i);
    tree.Write(name, "");
  }
  tree.Write("main.pas",
             "USES CRT, Util;\r\n{$I defs.inc}\r\n{TALLYPACK INCLUDE: README.DOC,F00001*.TXT}\r\n");
  tree.Write("util.pas", "{ util }\r\n");
  tree.Write("defs.inc", "{ defs }\r\n");
  tree.Write("readme.doc", "read me\r\n");
  WriteStandIn(tree);
  const Outcome roomy = RunUnder(tree, Limit::kAddressSpace, 0);
  ASSERT_EQ(roomy.run.exitCode, 0) << roomy.run.out;
  // Every one found: the wildcard entry stands for the files it matches.
  ASSERT_EQ(roomy.handed, CrLf({"MAIN.PAS", "UTIL.PAS", "DEFS.INC", "README.DOC", "F00001*.TXT"}));
  // In steps, so that some limit fits the listing and not the list file's
  // entry added to it.
  for (Limit kind : {Limit::kAddressSpace, Limit::kData}) {
    for (unsigned long kib = 8 * 1024; kib <= 16 * 1024; kib += 256) {
      SCOPED_TRACE(std::string(KindName(kind)) + " " + std::to_string(kib) + " KiB");
      Outcome limited = RunUnder(tree, kind, kib * 1024);
      EXPECT_EQ(limited.run.exitCode, 0) << limited.run.err;
      EXPECT_EQ(limited.run.out, roomy.run.out);
      EXPECT_EQ(limited.handed, roomy.handed);
      EXPECT_FALSE(limited.fListLeft);
    }
  }
}

// Close to a limit, workers ahead of the run would take memory the run
// needs: on one core, two or all, a chain of 20,000 units ends alike, by
// the bytes of its output, its code and the list it leaves or hands over.
TEST_F(MemoryLimits, TheEndingIsTheSameOnEveryCoreCount) {
  TempTree tree;
  tree.Write("MAIN.PAS", "USES U0;\r\n");
  for (int i = 0; i < 20000; ++i) {
    tree.Write("U" + std::to_string(i) + ".PAS", "USES U" + std::to_string(i + 1) + ";\r\n");
  }
  WriteStandIn(tree);
  struct Case {
    Limit kind;
    unsigned long kib;
  };
  const Case cases[] = {
      {Limit::kData, 7000},          {Limit::kData, 8000},          {Limit::kData, 8500},
      {Limit::kData, 9000},          {Limit::kData, 10000},         {Limit::kData, 15000},
      {Limit::kAddressSpace, 12000}, {Limit::kAddressSpace, 14000}, {Limit::kAddressSpace, 16000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(KindName(c.kind)) + " " + std::to_string(c.kib) + " KiB");
    const Outcome one = RunUnder(tree, c.kind, c.kib * 1024, 1);
    EXPECT_TRUE(one.run.exitCode == 0 || one.run.exitCode == 203) << one.run.exitCode;
    EXPECT_FALSE(one.fListLeft);
    for (int cores : {2, 0}) {
      SCOPED_TRACE(cores == 0 ? "all cores" : "two cores");
      Outcome more = RunUnder(tree, c.kind, c.kib * 1024, cores);
      EXPECT_EQ(more.run.exitCode, one.run.exitCode);
      EXPECT_EQ(more.run.out, one.run.out);
      EXPECT_EQ(more.run.err, one.run.err);
      EXPECT_EQ(more.fHanded, one.fHanded);
      EXPECT_EQ(more.handed, one.handed);
      EXPECT_FALSE(more.fListLeft);
    }
  }
}

}  // namespace
}  // namespace e2e
