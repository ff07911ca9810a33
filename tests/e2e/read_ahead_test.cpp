// The run with readers ahead of its scan and without them (on one core)
// tells the user the same: the same progress lines, "not found." and
// "IOErr=" lines, counts and list, on a tree with every kind of file the
// scan meets.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "e2e/harness.h"

namespace e2e {
namespace {

// A program of many units, more than the readers' window holds, with names
// in both cases on disk, missing units, a directory and a FIFO without a
// writer where units should be, and include files.
void LayOutMixedProgram(const TempTree& tree) {
  const int kUnits = 3000;
  std::string main =
      "USES CRT, util, GONE, DIRUNIT, PIPE, U1;\r\n{$I defs.inc}\r\n"
      "{TALYPACK INCLUDE: READ.ME, NONE.DOC}\r\n";
  tree.Write("MAIN.PAS", main);
  tree.Write("util.pas", "{$I UTIL.INC}\r\n");
  tree.Write("UTIL.INC", "USES MISSING;\n");
  tree.Write("Defs.Inc", "{ definitions }\r\n");
  tree.Write("READ.ME", "");
  tree.Write("UTIL.TPU", "");
  tree.MakeDirectory("DIRUNIT.PAS");
  ASSERT_EQ(mkfifo(tree.PathOf("PIPE.PAS").c_str(), 0644), 0);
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

TEST(ReadAhead, TheRunTellsTheSameWithAndWithoutReaders) {
  TempTree tree;
  LayOutMixedProgram(tree);
  WriteListCopier(tree);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"MAIN", "/L", "/T"}, std::vector<std::string>{"MAIN", "/T"}}) {
    SCOPED_TRACE(args.size() == 3 ? "/L /T" : "/T");
    RunResult runs[2];
    std::string lists[2];
    for (int oneCore = 0; oneCore < 2; ++oneCore) {
      RunOptions options;
      options.cwd = tree.Path();
      options.args = args;
      options.env = {"PATH=" + tree.Path()};
      options.fOneCore = oneCore == 1;
      runs[oneCore] = RunProgram(options);
      if (tree.Exists("LIST.TXT")) {
        lists[oneCore] = tree.Read("LIST.TXT");
        unlink(tree.PathOf("LIST.TXT").c_str());
      }
    }
    EXPECT_EQ(runs[0].exitCode, 0) << runs[0].out.substr(0, 2000);
    EXPECT_EQ(runs[0].exitCode, runs[1].exitCode);
    EXPECT_EQ(runs[0].out, runs[1].out);
    EXPECT_EQ(lists[0], lists[1]);
    // What the tree holds shows in the output as it should.
    for (const char* line : {"PROCESSING: UTIL.PAS\r\n", "PROCESSING: GONE.PAS not found.\r\n",
                             "PROCESSING: DIRUNIT.PAS IOErr=5\r\n", "PROCESSING: PIPE.PAS\r\n",
                             "PROCESSING: U3000.PAS\r\n", "PROCESSING: U6000.PAS not found.\r\n",
                             "PROCESSING: LOST97.PAS not found.\r\n", "NONE.DOC not found.\r\n"}) {
      EXPECT_NE(runs[0].out.find(line), std::string::npos) << line;
    }
  }
}

}  // namespace
}  // namespace e2e
