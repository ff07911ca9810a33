// The scan ahead on Windows: talypack.exe under wine scans a program of many
// units on its workers and writes, on 1, 2 and all cores, exactly the
// console bytes, list and exit code of talypack on Linux on one core.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/harness.h"
#include "wine/wine_run.h"

namespace wine {
namespace {

using e2e::TempTree;

// More units than the workers' window, names in both cases on disk, units
// that are missing or are directories, files larger than a worker's buffer
// (read by the workers in pieces: one with a uses clause across the first
// piece's end, one that ends inside a comment), a file that ends inside a
// comment, and units in a folder named in TALYPACK_DIRS.
void LayOutManyUnits(const TempTree& tree) {
  const int kUnits = 1500;
  tree.Write("MAIN.PAS",
             "USES U1, DIRUNIT, BIG, BIGOPEN, AFTERBIG, OPENED, AFTEROPN, INLIB;\r\n"
             "{$I defs.inc}\r\n");
  tree.Write("Defs.Inc", "{ definitions }\r\n");
  tree.MakeDirectory("DIRUNIT.PAS");
  std::string big = "USES BIGUSED;\r\n";
  // A worker's buffer holds 1 MiB: its first piece ends inside the first name.
  const std::size_t kClauseAt = 1024 * 1024 - 10;
  while (big.size() < kClauseAt - 100) big += std::string(70, 'b') + "\r\n";
  big += std::string(kClauseAt - big.size() - 2, 'b') + "\r\n";
  big += "USES ACROSS,\r\n  THESEAM;\r\n";
  while (big.size() <= 1100 * 1024) big += std::string(70, 'b') + "\r\n";
  tree.Write("big.pas", big + "USES BIGLAST;\r\n");
  tree.Write("BigOpen.Pas", big + big + "{ left open at the end\r\n");
  tree.Write("AFTERBIG.PAS", "USES HIDDEN2;\r\n}USES SHOWN2;\r\n");
  tree.Write("OPENED.PAS", "USES U2;\r\n{ left open at the end\r\n");
  tree.Write("AFTEROPN.PAS", "USES HIDDEN;\r\n}USES SHOWN;\r\n");
  tree.Write("Lib/InLib.Pas", "USES LIBUSED;\r\n");
  for (int i = 1; i <= kUnits; ++i) {
    std::string uses = "USES U" + std::to_string(2 * i) + ", U" + std::to_string(2 * i + 1) +
                       (i % 97 == 0 ? ", LOST" + std::to_string(i) : "") + ";\r\n";
    std::string name =
        i % 3 == 0 ? "u" + std::to_string(i) + ".pas" : "U" + std::to_string(i) + ".PAS";
    tree.Write(name, "unit U" + std::to_string(i) + ";\r\n" + uses +
                         std::string(static_cast<std::size_t>(i % 300), 'x') + "\r\nend.\r\n");
  }
}

TEST(WineScanAhead, TheSameOnAnyNumberOfCoresAsOnLinux) {
  SideBySide both(LayOutManyUnits);
  e2e::RunOptions linuxOptions;
  linuxOptions.cwd = both.onLinux.Path();
  linuxOptions.args = {"MAIN"};
  linuxOptions.env = {"TALYPACK_DIRS=LIB"};
  linuxOptions.cores = 1;
  e2e::RunResult linux = e2e::RunProgram(linuxOptions);
  ASSERT_EQ(linux.exitCode, 0) << linux.out.substr(0, 2000);
  for (const char* line :
       {"PROCESSING: U3000.PAS not found.", "PROCESSING: DIRUNIT.PAS IOErr=5",
        "PROCESSING: LIB\\INLIB.PAS", "PROCESSING: SHOWN.PAS not found.",
        "PROCESSING: THESEAM.PAS not found.", "PROCESSING: BIGLAST.PAS not found.",
        "PROCESSING: SHOWN2.PAS not found."}) {
    EXPECT_NE(linux.out.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(linux.out.find("HIDDEN2"), std::string::npos);
  // The list the archiver stand-in kept a copy of.
  const std::string linuxList = both.onLinux.Read("pkzip.list");
  EXPECT_NE(linuxList.find("\r\nBIGOPEN.PAS\r\n"), std::string::npos) << linuxList.substr(0, 200);
  for (int cores : {1, 2, 0}) {
    SCOPED_TRACE(cores);
    std::filesystem::remove(both.onWine.PathOf("pkzip.list"));
    e2e::RunOptions options = TalypackOptions(both.onWine.Path(), "MAIN");
    options.env.push_back("TALYPACK_DIRS=LIB");
    options.cores = cores;
    options.timeoutSeconds = 120;
    e2e::RunResult windows = e2e::RunProgram(options);
    EXPECT_EQ(windows.exitCode, linux.exitCode);
    EXPECT_TRUE(windows.out == linux.out) << windows.out.substr(0, 2000);
    EXPECT_TRUE(both.onWine.Read("pkzip.list") == linuxList);
    // Standard error is left aside: its hints search the folders above the
    // test's tree too, which hold other trees than on Linux.
  }
}

}  // namespace
}  // namespace wine
