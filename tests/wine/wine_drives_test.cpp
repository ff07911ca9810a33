// The archiver search of a whole run on the drives of the wine prefix, as a
// DOS user has them: the current directory C:\WORK, PATH "C:\DOS;c:\util",
// a second drive D: mapped through the prefix's dosdevices.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "e2e/harness.h"
#include "wine/wine_run.h"

namespace wine {
namespace {

namespace fs = std::filesystem;

// C:\WORK and C:\UTIL made fresh in the prefix, removed at the end.
class WineDrives : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* dir : {"WORK", "util", "DOS"}) {
      fs::remove_all(DriveC() + "/" + dir);
      fs::create_directories(DriveC() + "/" + dir);
    }
    tree_.Write("MAIN.PAS", "program Main;\r\n");
    fs::copy_file(tree_.PathOf("MAIN.PAS"), Work() + "/MAIN.PAS");
  }
  void TearDown() override {
    for (const char* dir : {"WORK", "util", "DOS"}) fs::remove_all(DriveC() + "/" + dir);
  }

  static std::string Work() { return DriveC() + "/WORK"; }
  static std::string Read(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return "<missing>";
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
  }

  e2e::TempTree tree_;
};

TEST_F(WineDrives, TheArchiverInTheCurrentDirectoryCWork) {
  InstallStandIn(Work() + "/PKZIP.EXE");
  InstallStandIn(DriveC() + "/util/PKZIP.EXE");
  e2e::RunResult run = RunTalypackExe(Work(), "main", "C:\\DOS;c:\\util");
  ASSERT_EQ(run.exitCode, 0) << run.out;
  EXPECT_EQ(Read(Work() + "/pkzip.cwd"), "C:\\WORK\n");
  EXPECT_EQ(Read(Work() + "/pkzip.program"), "C:\\WORK\\PKZIP.EXE\n");
  EXPECT_EQ(Read(Work() + "/pkzip.args"), "\"C:\\WORK\\PKZIP.EXE\" MAIN @TALYPACK.DAT \n");
  EXPECT_EQ(Read(Work() + "/pkzip.list"), "MAIN.PAS\r\n");
}

TEST_F(WineDrives, TheArchiverOnPathAsWrittenThere) {
  InstallStandIn(DriveC() + "/util/pkzip.exe");
  e2e::RunResult run = RunTalypackExe(Work(), "main", "C:\\DOS;c:\\util");
  ASSERT_EQ(run.exitCode, 0) << run.out;
  EXPECT_EQ(Read(Work() + "/pkzip.args"), "\"c:\\util\\PKZIP.EXE\" MAIN @TALYPACK.DAT \n");
  EXPECT_EQ(Read(Work() + "/pkzip.list"), "MAIN.PAS\r\n");
  EXPECT_FALSE(fs::exists(Work() + "/TALYPACK.DAT"));
}

TEST_F(WineDrives, ARunOnDriveD) {
  // D: is a directory of this test, mapped as wine maps drives; the run's
  // current directory D:\SRC, the archiver at the root of D: on PATH.
  const std::string link = WindowsBuild() + "/wine-prefix/dosdevices/d:";
  std::error_code none;
  fs::path previous = fs::read_symlink(link, none);
  fs::remove(link, none);
  fs::create_directory_symlink(tree_.Path(), link);
  tree_.Write("SRC/main.pas", "program Main;\r\n{$I ..\\COMMON.INC}\r\n");
  tree_.Write("COMMON.INC", "{ common }\r\n");
  InstallStandIn(tree_.PathOf("PKZIP.EXE"));

  e2e::RunResult run = RunTalypackExe(tree_.PathOf("SRC"), "main", "C:\\DOS;D:\\");
  fs::remove(link);
  if (!previous.empty()) fs::create_directory_symlink(previous, link);
  ASSERT_EQ(run.exitCode, 0) << run.out;
  EXPECT_EQ(tree_.Read("SRC/pkzip.cwd"), "D:\\SRC\n");
  EXPECT_EQ(tree_.Read("SRC/pkzip.args"), "\"D:\\PKZIP.EXE\" MAIN @TALYPACK.DAT \n");
  EXPECT_EQ(tree_.Read("SRC/pkzip.list"), "MAIN.PAS\r\n..\\COMMON.INC\r\n");
}

}  // namespace
}  // namespace wine
