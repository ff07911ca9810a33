// The archiver search on real Windows drives, as a DOS user meets it: the
// current directory C:\WORK, PATH "C:\DOS;c:\util", a second drive D: with
// a current directory of its own. Under wine the build maps D: (the test
// fixture wine_drive_d); the tests, run one at a time, create and remove
// C:\WORK, C:\DOS, C:\UTIL and the files on D: themselves.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "pack/program_search.h"
#include "platform/win32/win32_machine.h"
#include "platform/win32/windows_api.h"

namespace win32_test {
namespace {

namespace fs = std::filesystem;

class DosDrives : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(GetDriveTypeW(L"D:\\"), static_cast<UINT>(DRIVE_NO_ROOT_DIR))
        << "drive D: is not mapped (wine: dosdevices/d:, made by the wine_drive_d fixture)";
    for (const wchar_t* dir : kDirectories) fs::remove_all(dir);
    for (const wchar_t* dir : kDirectories) fs::create_directories(dir);
    saved_ = fs::current_path();
    fs::current_path(L"C:\\WORK");
  }

  void TearDown() override {
    fs::current_path(saved_);
    for (const wchar_t* dir : kDirectories) fs::remove_all(dir);
    SetEnvironmentVariableW(L"=D:", nullptr);
  }

  std::string Find(const char* name) { return talypack::FindProgram(machine_, name).Str(); }

  static void Touch(const wchar_t* name) { std::ofstream(fs::path(name)) << "MZ"; }
  static void SetPath(const wchar_t* value) { SetEnvironmentVariableW(L"PATH", value); }

  static constexpr const wchar_t* kDirectories[] = {L"C:\\WORK",  L"C:\\DOS", L"C:\\UTIL",
                                                    L"D:\\TOOLS", L"D:\\SUB", L"D:\\PKZIP.EXE"};

 private:
  fs::path saved_;
  dos::win32::Win32Machine machine_{L"talypack.exe"};
};

TEST_F(DosDrives, TheCurrentDirectoryComesFirst) {
  Touch(L"C:\\WORK\\PKZIP.EXE");
  Touch(L"C:\\UTIL\\PKZIP.EXE");
  SetPath(L"C:\\DOS;c:\\util");
  EXPECT_EQ(Find("PKZIP"), "C:\\WORK\\PKZIP.EXE");
}

TEST_F(DosDrives, PathDirectoriesAsWrittenWithTheNameAsListed) {
  Touch(L"C:\\UTIL\\pkzip.exe");
  SetPath(L"C:\\DOS;c:\\util");
  EXPECT_EQ(Find("PKZIP"), "c:\\util\\PKZIP.EXE");
}

TEST_F(DosDrives, ADirectoryOnAnotherDriveIsProbedWithoutTheCurrentOne) {
  Touch(L"C:\\WORK\\PKZIP.EXE");
  Touch(L"D:\\TOOLS\\PKZIP.EXE");
  SetPath(L"C:\\DOS");
  EXPECT_EQ(Find("D:\\TOOLS\\PKZIP"), "D:\\TOOLS\\PKZIP.EXE");
}

TEST_F(DosDrives, ADriveAloneMeansItsRootNotItsCurrentDirectory) {
  // D:'s current directory is D:\SUB, which holds a PKZIP.EXE of its own;
  // the root of D: holds a directory named PKZIP.EXE, which counts as found.
  SetEnvironmentVariableW(L"=D:", L"D:\\SUB");
  Touch(L"D:\\SUB\\PKZIP.EXE");
  SetPath(L"");
  EXPECT_EQ(Find("D:PKZIP"), "D:\\PKZIP.EXE");
  fs::remove_all(L"D:\\PKZIP.EXE");
  EXPECT_EQ(Find("D:PKZIP"), "");
}

}  // namespace
}  // namespace win32_test
