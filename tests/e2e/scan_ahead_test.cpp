// The run with workers scanning ahead of it and without them (on one core)
// tells the user the same: the same progress lines, "not found." and
// "IOErr=" lines, counts and list, on 1, 2, 5 and all cores, on a tree with
// every kind of file the workers leave to the run.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "e2e/harness.h"

namespace e2e {
namespace {

// A program of many units, more than the workers' window holds, with names
// in both cases on disk, missing units, and where units should be: a
// directory, a FIFO without a writer, a file no one may read, a link that
// leads nowhere (a file gone since the directory was listed) and a file
// larger than a worker's buffer; a file that ends inside a comment, so that
// the next one starts with a flag set; include files.
void LayOutMixedProgram(const TempTree& tree) {
  const int kUnits = 3000;
  std::string main =
      "USES CRT, util, GONE, DIRUNIT, PIPE, SECRET, VANISHED, BIG, OPENED, AFTEROPN, U1;\r\n"
      "{$I defs.inc}\r\n{TALYPACK INCLUDE: READ.ME, NONE.DOC}\r\n";
  tree.Write("MAIN.PAS", main);
  tree.Write("util.pas", "{$I UTIL.INC}\r\n");
  tree.Write("UTIL.INC", "USES MISSING;\n");
  tree.Write("Defs.Inc", "{ definitions }\r\n");
  tree.Write("READ.ME", "");
  tree.Write("UTIL.TPU", "");
  tree.MakeDirectory("DIRUNIT.PAS");
  ASSERT_EQ(mkfifo(tree.PathOf("PIPE.PAS").c_str(), 0644), 0);
  tree.Write("SECRET.PAS", "USES NEVERSEEN;\r\n");
  tree.Chmod("SECRET.PAS", 0);
  ASSERT_EQ(symlink("nowhere.pas", tree.PathOf("VANISHED.PAS").c_str()), 0);
  std::string big = "USES BIGUSED;\r\n";
  while (big.size() <= 1100 * 1024) big += std::string(70, 'b') + "\r\n";
  tree.Write("big.pas", big + "USES BIGLAST;\r\n");
  tree.Write("OPENED.PAS", "USES U2;\r\n{ left open at the end\r\n");
  tree.Write("AFTEROPN.PAS", "USES HIDDEN;\r\n}USES SHOWN;\r\n");
  for (int i = 1; i <= kUnits; ++i) {
    std::string uses = "USES U" + std::to_string(2 * i) + ", U" + std::to_string(2 * i + 1) +
                       (i % 97 == 0 ? ", LOST" + std::to_string(i) : "") + ";\r\n";
    std::string name = "U" + std::to_string(i) + ".PAS";
    if (i % 3 == 0) name = "u" + std::to_string(i) + ".pas";
    tree.Write(name, "unit U" + std::to_string(i) + ";\r\ninterface\r\n" + uses +
                         std::string(static_cast<std::size_t>(i % 400), 'x') + "\r\nend.\r\n");
  }
}

void WriteListCopier(const TempTree& tree) {
  tree.Write("PKZIP.EXE", "#!/bin/sh\nPATH=/usr/bin:/bin\ncp TALYPACK.DAT LIST.TXT\n");
  tree.Chmod("PKZIP.EXE", 0755);
}

TEST(ScanAhead, TheRunTellsTheSameOnAnyNumberOfCores) {
  TempTree tree;
  LayOutMixedProgram(tree);
  WriteListCopier(tree);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"MAIN", "/L", "/T"}, std::vector<std::string>{"MAIN", "/T"}}) {
    SCOPED_TRACE(args.size() == 3 ? "/L /T" : "/T");
    RunResult first;
    std::string firstList;
    for (int cores : {1, 2, 5, 0}) {
      SCOPED_TRACE(cores);
      RunOptions options;
      options.cwd = tree.Path();
      options.args = args;
      options.env = {"PATH=" + tree.Path()};
      options.cores = cores;
      options.fAsNobody = true;  // root reads any file
      RunResult run = RunProgram(options);
      std::string list;
      if (tree.Exists("LIST.TXT")) {
        list = tree.Read("LIST.TXT");
        unlink(tree.PathOf("LIST.TXT").c_str());
      }
      EXPECT_EQ(run.exitCode, 0) << run.out.substr(0, 2000);
      if (cores == 1) {
        first = run;
        firstList = list;
        continue;
      }
      EXPECT_EQ(run.exitCode, first.exitCode);
      EXPECT_EQ(run.out, first.out);
      EXPECT_EQ(list, firstList);
    }
    // What the tree holds shows in the output as it should.
    for (const char* line :
         {"PROCESSING: UTIL.PAS\r\n", "PROCESSING: GONE.PAS not found.\r\n",
          "PROCESSING: DIRUNIT.PAS IOErr=5\r\n", "PROCESSING: PIPE.PAS\r\n",
          "PROCESSING: SECRET.PAS IOErr=5\r\n", "PROCESSING: VANISHED.PAS not found.\r\n",
          "PROCESSING: BIGLAST.PAS not found.\r\n", "PROCESSING: SHOWN.PAS not found.\r\n",
          "PROCESSING: U3000.PAS\r\n", "PROCESSING: U6000.PAS not found.\r\n",
          "PROCESSING: LOST97.PAS not found.\r\n", "NONE.DOC not found.\r\n"}) {
      EXPECT_NE(first.out.find(line), std::string::npos) << line;
    }
    EXPECT_EQ(first.out.find("HIDDEN"), std::string::npos);
  }
}

// A file read slowly by a worker (a minute a read, as from a slow network
// or FUSE file system): the lines made before the run waits for it reach
// the console, and a break then ends the wait and the run at once. The BIG
// files (each larger than a worker's buffer, read in pieces) come first,
// and the first read of BIG1 waits until another thread, woken by the
// hints behind it, has begun the slow read: so the run comes to the slow
// file while another thread is in it, however the threads are scheduled.
TEST(ScanAhead, AFileReadSlowlyHoldsNoLinesBackAndABreakEndsTheWait) {
  if (WrapperInUse()) GTEST_SKIP() << "the slow reads are put into the tool itself";
#if defined(__SANITIZE_THREAD__)
  // The thread checker runs a signal's handler at the thread's next call
  // into the C library, not when it comes: when the run reads the slow file
  // itself (every worker being busy), that call is one the slow read makes
  // before its sleep, which then no signal ends (seen in 6 of 32 runs).
  GTEST_SKIP() << "signals reach the slow read late under the thread checker";
#endif
  if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "no workers on one core";
  TempTree tree;
  std::string main = "USES BIG1, BIG2, BIG3, BIG4, SLOW";
  for (int i = 1; i <= 8; ++i) main += ", F" + std::to_string(i);
  tree.Write("MAIN.PAS", main + ";\r\n");
  std::string big;
  while (big.size() <= 1200 * 1024) big += "x := x + 1;\r\n";
  for (int i = 1; i <= 4; ++i) tree.Write("BIG" + std::to_string(i) + ".PAS", big);
  tree.Write("SLOW.PAS", "USES INSLOW;\r\n");
  for (int i = 1; i <= 8; ++i) tree.Write("F" + std::to_string(i) + ".PAS", "");
  const char* asan = std::getenv("ASAN_OPTIONS");
  for (int cores : {2, 0}) {
    SCOPED_TRACE(cores);
    RunOptions options;
    options.cwd = tree.Path();
    options.args = {"MAIN", "/L"};
    options.env = {
        "LD_PRELOAD=" SLOW_READS_LIBRARY, "TALYPACK_TEST_SLOW_FILE=/SLOW.PAS",
        "TALYPACK_TEST_SLOW_MS=60000", "TALYPACK_TEST_LAGGING_FILE=/BIG1.PAS",
        "TALYPACK_TEST_SLOW_BEGUN=" + tree.PathOf("slow-begun-" + std::to_string(cores)),
        // The slow reads come before the address checker's own.
        std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") + ":verify_asan_link_order=0"};
    options.cores = cores;
    // Seen only when the line is written before the wait.
    options.interruptWhenOutputHas = "PROCESSING: MAIN.PAS\r\n";
    options.timeoutSeconds = 30;
    RunResult run = RunProgram(options);
    EXPECT_FALSE(run.fTimedOut) << run.out;
    EXPECT_EQ(run.exitCode, 255) << run.out;
    EXPECT_EQ(run.out.find("INSLOW"), std::string::npos) << run.out;
  }
}

// Under an address-space limit the workers take a small part of it or do
// not start, and their memory is the first to go when the list needs it:
// the run ends on any number of cores as it does on one, where the list
// fits and where it does not. A program of 1,000 units that name 25,000
// files.
TEST(ScanAhead, UnderAnAddressSpaceLimitTheRunEndsAsOnOneCore) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer cannot run under an address-space limit";
#endif
  TempTree tree;
  const int kUnits = 1000;
  tree.Write("MAIN.PAS", "USES U1;\r\n");
  for (int i = 1; i <= kUnits; ++i) {
    std::string unit = "unit U" + std::to_string(i) + ";\r\nUSES U" + std::to_string(2 * i) +
                       ", U" + std::to_string(2 * i + 1) + ";\r\n";
    for (int k = 0; k < 25; k += 5) {
      unit += "USES M" + std::to_string(i) + "X" + std::to_string(k);
      for (int j = 1; j < 5; ++j) unit += ", M" + std::to_string(i) + "X" + std::to_string(k + j);
      unit += ";\r\n";
    }
    tree.Write("U" + std::to_string(i) + ".PAS", unit + std::string(2000, 'x') + "\r\n");
  }
  for (unsigned long mebibytes : {12ul, 48ul, 64ul, 512ul}) {
    SCOPED_TRACE(mebibytes);
    RunResult first;
    for (int cores : {1, 2, 0}) {
      SCOPED_TRACE(cores);
      RunOptions options;
      options.cwd = tree.Path();
      options.args = {"MAIN", "/L"};
      options.cores = cores;
      options.addressSpaceLimit = mebibytes << 20;
      RunResult run = RunProgram(options);
      if (cores == 1) {
        first = run;
        EXPECT_EQ(run.exitCode, mebibytes == 12 ? 203 : 0) << "the list fits from 48 MiB on";
        continue;
      }
      EXPECT_EQ(run.exitCode, first.exitCode);
      EXPECT_EQ(Lines(run.out).size(), Lines(first.out).size());
      EXPECT_TRUE(run.out == first.out);
    }
  }
}

}  // namespace
}  // namespace e2e
