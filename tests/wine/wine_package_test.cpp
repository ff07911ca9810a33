// The Windows package (scripts/package-windows), as a user meets it: unpacked
// with unzip into a folder of its own, that folder on PATH, the bundled
// example packed by the unpacked programs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "e2e/harness.h"
#include "wine/wine_run.h"

namespace wine {
namespace {

namespace fs = std::filesystem;

TEST(WinePackage, TheUnpackedProgramsPackTheBundledExample) {
  const std::string package = WindowsBuild() + "/talypack-win64.zip";
  ASSERT_TRUE(fs::exists(package)) << "made by scripts/package-windows";
  e2e::TempTree tree;
  const std::string unpacked = tree.PathOf("TALYPACK");
  // An ASSERT, because the steps below all work on this folder. The single quotes keep a path with
  // blanks in one piece for the shell.
  ASSERT_EQ(std::system(("unzip -q '" + package + "' -d '" + unpacked + "'").c_str()), 0);
  for (const char* name : {"TALYPACK.EXE", "TALYZIP.EXE", "PKZIP.EXE", "README.TXT"}) {
    EXPECT_TRUE(fs::exists(unpacked + "/" + name)) << name;
  }
  std::string readme = tree.Read("TALYPACK/README.TXT");
  std::size_t lines = 0;
  // Visits each LF and requires a CR just before it: in "a\r\nb\r\n" the LFs are at 2 and 5, so
  // two lines count. The test of `at > 0` keeps an LF that is the very first byte from being
  // looked up at index -1.
  for (std::size_t at = readme.find('\n'); at != std::string::npos;
       at = readme.find('\n', at + 1)) {
    ++lines;
    EXPECT_TRUE(at > 0 && readme[at - 1] == '\r') << "a line of README.TXT without CR LF";
  }
  EXPECT_GT(lines, 10u);

  fs::copy(std::string(TALYPACK_SOURCE_DIR) + "/examples/calc", tree.PathOf("calc"),
           fs::copy_options::recursive);
  // The fourth argument runs the unpacked program instead of the build's own, and the folder goes
  // on the Windows PATH as a Z: name so that PKZIP.EXE is found there. The quotes in the tail send
  // this run through the raw command line helper.
  e2e::RunOptions options = TalypackOptions(tree.PathOf("calc"), "calc /T \"-ex\"", ZPath(unpacked),
                                            unpacked + "/TALYPACK.EXE");
  e2e::RunResult run = e2e::RunProgram(options);
  ASSERT_EQ(run.exitCode, 0) << run.out;
  EXPECT_NE(run.out.find("Calling PKZIP"), std::string::npos);
  EXPECT_EQ(std::system(("unzip -tq '" + tree.PathOf("calc/CALC.ZIP") + "' >/dev/null").c_str()),
            0);
}

}  // namespace
}  // namespace wine
