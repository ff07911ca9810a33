// The Win32 layer on real directories under Windows (or wine): the shared
// machine contract, and what only a Windows host has: the raw command line
// as the command tail, names in the OEM code page, drives and their current
// directories, the environment block, child runs and their exit codes, the
// console handle, memory blocks.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "platform/dos_rules.h"
#include "platform/win32/child_run.h"
#include "platform/win32/current_directory.h"
#include "platform/win32/dos_environment.h"
#include "platform/win32/oem_text.h"
#include "platform/win32/windows_api.h"
#include "platform/win32_world.h"

namespace win32_test {
namespace {

using testing::Contains;
using testing::Each;
using testing::Not;
using testing::StartsWith;

using contract::MachineContract;
INSTANTIATE_TEST_SUITE_P(Win32, MachineContract, testing::Values(Win32WorldFactory()),
                         contract::WorldLabel);

std::vector<std::string> Params(dos::Machine& machine) {
  std::vector<std::string> params;
  for (int i = 1; i <= machine.ParamCount(); ++i) params.push_back(machine.ParamStr(i));
  return params;
}

std::string Find(dos::Machine& machine, std::string_view name) {
  std::string entry;
  dos::Error error = machine.FindFirst(name, dos::kAnyAttribute, entry);
  return error == dos::kOk ? entry : "<error " + std::to_string(error) + ">";
}

TEST(Win32Parameters, TheRawCommandLineAfterTheProgramNameIsTheCommandTail) {
  struct Case {
    const wchar_t* commandLine;
    std::vector<std::string> params;
  } cases[] = {
      {L"talypack.exe", {}},
      {L"talypack.exe main /t \"-ex -r\"", {"main", "/t", "\"-ex", "-r\""}},
      {L"\"C:\\Program Files\\talypack.exe\" main", {"main"}},
      {L"\"C:\\tools\\talypack.exe\"main", {"main"}},  // a quoted name needs no blank after it
      {L"talypack.exe\tmain\t/l", {"main", "/l"}},
      {L"\"C:\\no closing quote main", {}},
      {L"talypack.exe -- -ex", {"--", "-ex"}},  // "--" means nothing here
      {L"talypack.exe \"open quote", {"\"open", "quote"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.params));
    Win32World world(c.commandLine);
    EXPECT_EQ(Params(world.Machine()), c.params);
    EXPECT_EQ(world.Machine().ParamStr(world.Machine().ParamCount() + 1), "");
  }
}

TEST(Win32Parameters, ATailThatTheCommandLineCannotHoldIsNotCarried) {
  std::wstring longWord(300, L'x');
  std::wstring longParms(240, L'p');
  struct Case {
    std::wstring commandLine;
    bool carried;
  } cases[] = {
      {L"talypack.exe main /t \"-ex -r\"", true},
      {L"talypack.exe " + std::wstring(120, L'a') + L" " + std::wstring(120, L'b'), true},
      {L"talypack.exe " + longWord, true},  // no archiver parameters: cut by the run, as on Linux
      {L"talypack.exe " + longWord + L" \"-ex\"", false},    // past the 255 of the command line
      {L"talypack.exe main \"" + longParms + L"\"", false},  // past the archiver's own
      {L"talypack.exe main      " + std::wstring(200, L'c'), true},  // blanks joined as one
  };
  for (const Case& c : cases) {
    Win32World world(c.commandLine);
    EXPECT_EQ(world.Machine().ParamsCarried(), c.carried) << c.commandLine.size();
  }
}

TEST(Win32Parameters, ProgramNameIsTheFullPathOfTheProgram) {
  Win32World world;
  EXPECT_THAT(world.Machine().ParamStr(0), testing::EndsWith(".exe"));
  EXPECT_EQ(world.Machine().ParamStr(0).substr(1, 2), ":\\");
}

TEST(Win32Names, AnOemNameReachesTheFileOfItsWindowsName) {
  Win32World world;
  // "été.pas" as a program made it in Explorer, "\x82T\x82.PAS" in code page
  // 437 as a DOS source names it.
  world.MakeFile("\xC3\xA9t\xC3\xA9.pas", "unit Ete;");
  std::string e = dos::win32::OemFromWide(L"\u00E9");
  ASSERT_EQ(e.size(), 1u);
  std::string dosName = e + "T" + e + ".PAS";
  dos::Handle handle = -1;
  ASSERT_EQ(world.Machine().OpenForRead(dosName, handle), dos::kOk);
  EXPECT_EQ(world.Machine().CloseFile(handle), dos::kOk);
  EXPECT_EQ(Find(world.Machine(), dosName), dosName);
  EXPECT_EQ(Find(world.Machine(), "*.PAS"), dosName);
  EXPECT_EQ(Find(world.Machine(), "?T?.PAS"), dosName);
}

TEST(Win32Names, WildcardsMatchTheLongNameOnly) {
  Win32World world;
  // Windows' own matcher would find these through their short names
  // (X~1.PAS, LONGNA~1.PAS).
  world.MakeFile("x.pascal", "x");
  world.MakeFile("longname.pas.bak", "x");
  const char* absent[] = {"*.PAS", "X.PAS", "????????.PAS", "LONGNAME.PAS"};
  for (const char* pattern : absent) {
    SCOPED_TRACE(pattern);
    std::string entry;
    EXPECT_NE(world.Machine().FindFirst(pattern, dos::kAnyAttribute, entry), dos::kOk) << entry;
  }
  EXPECT_EQ(Find(world.Machine(), "*.PASCAL"), "X.PASCAL");
  EXPECT_EQ(Find(world.Machine(), "*.BAK"), "LONGNAME.PAS.BAK");
  // A name that ends in a backslash names no entry.
  world.MakeDirectory("Sub");
  EXPECT_THAT(Find(world.Machine(), "SUB\\"), StartsWith("<error"));
}

// Windows has each DOS device in every directory: a name whose last part
// is one is never opened, read, found, erased or taken for a file; a name that
// only looks like one is a file like any other.
TEST(Win32Names, DosDeviceNamesAreNeverOpenedNorFound) {
  struct Case {
    const char* name;
    bool fDevice;
  } cases[] = {
      {"NUL", true},          {"AUX", true},      {"con.pas", true},     {"PRN.PAS", true},
      {"COM1.INC", true},     {"com9", true},     {"LPT1", true},        {"Lpt9.txt", true},
      {"SUB\\AUX.PAS", true}, {"CON .PAS", true}, {"NUL.A.B", true},     {"COM10.PAS", false},
      {"COM0.PAS", false},    {"LPT.PAS", false}, {"CONFIG.PAS", false}, {"AUXX.PAS", false},
      {"NULL", false},        {"AUX:", true},     {"com1:", true},       {"AUX:.PAS", true},
      {"SUB\\CON:", true},    {"NUL..", true},    {"LPT1.", true},       {"PRN :", true},
      {"C:AUX", true},        {"CONIN$", true},   {"conout$.pas", true}, {"CONIN.PAS", false},
      {"CONOUT", false},      {"AUX$", false},
  };
  Win32World world;
  world.MakeDirectory("Sub");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(dos::NamesDosDevice(c.name), c.fDevice);
    if (!c.fDevice) world.MakeFile(c.name, "x");
    dos::Handle handle = -1;
    dos::Error opened = world.Machine().OpenForRead(c.name, handle);
    EXPECT_EQ(opened, c.fDevice ? dos::kFileNotFound : dos::kOk);
    if (opened == dos::kOk) world.Machine().CloseFile(handle);
    std::string entry;
    EXPECT_EQ(world.Machine().FindFirst(c.name, dos::kAnyAttribute, entry),
              c.fDevice ? dos::kNoMoreFiles : dos::kOk);
    EXPECT_EQ(world.Machine().IsSameFile(c.name, c.name), !c.fDevice);
    char piece[4];
    std::size_t size = 0;
    EXPECT_EQ(world.Machine().ReadFilePiece(c.name, 0, piece, sizeof piece, size), !c.fDevice);
    EXPECT_EQ(size, c.fDevice ? 0u : 1u);
    if (c.fDevice) {
      EXPECT_EQ(world.Machine().EraseFile(c.name), dos::kFileNotFound);
    }
  }
}

// Windows drops the dots and blanks that end a part of a name, reads a ":"
// as a stream, takes pipes and raw paths after "\\\\" and folds letters
// beyond ASCII: each such name finds what it finds on Linux, nothing, with
// Linux's error: 3 for a directory on the way, 2 for a last part in a
// directory that is there.
TEST(Win32Names, NamesWindowsReadsOtherwiseFindNothing) {
  Win32World world;
  world.MakeFile("a.pas", "unit A;");
  world.MakeFile("Sub\\a.pas", "unit A;");
  world.MakeFile("\xC3\xA9t\xC3\xA9.pas", "unit Ete;");  // "été.pas"
  const std::string e = dos::win32::OemFromWide(L"\u00E9");
  const std::string bigE = dos::win32::OemFromWide(L"\u00C9");
  struct Case {
    std::string name;
    dos::Error error;
  } cases[] = {
      {"A.PAS.", dos::kFileNotFound},
      {"A.PAS ", dos::kFileNotFound},
      {"A.PAS. .", dos::kFileNotFound},
      {"SUB\\A.PAS.", dos::kFileNotFound},
      {"NOSUB\\A.PAS.", dos::kPathNotFound},
      {"SUB.\\A.PAS", dos::kPathNotFound},
      {"SUB \\A.PAS", dos::kPathNotFound},
      {"A.PAS:STREAM", dos::kFileNotFound},
      {"A<B.PAS", dos::kFileNotFound},
      {"A|B.PAS", dos::kFileNotFound},
      {"NOSUB\\CON", dos::kPathNotFound},
      {"AUX\\A.PAS", dos::kPathNotFound},
      {"\\\\.\\PIPE\\X", dos::kPathNotFound},
      {"\\\\?\\C:\\WINDOWS\\WIN.INI", dos::kPathNotFound},
      {"\\\\.\\C:\\WINDOWS\\WIN.INI", dos::kPathNotFound},
      {bigE + "T" + bigE + ".PAS", dos::kFileNotFound},
      {"SUB\\" + bigE + "\\A.PAS", dos::kPathNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dos::Handle handle = -1;
    EXPECT_EQ(world.Machine().OpenForRead(c.name, handle), c.error);
    std::string entry;
    EXPECT_EQ(world.Machine().FindFirst(c.name, dos::kAnyAttribute, entry),
              c.error == dos::kFileNotFound ? dos::kNoMoreFiles : c.error);
    EXPECT_FALSE(world.Machine().IsSameFile(c.name, c.name));
    char piece[4];
    std::size_t size = 0;
    EXPECT_FALSE(world.Machine().ReadFilePiece(c.name, 0, piece, sizeof piece, size));
    EXPECT_EQ(world.Machine().EraseFile(c.name), c.error);
  }
  // The names Linux finds are found.
  for (const std::string& name : {std::string("A.PAS"), std::string("SUB\\A.PAS"),
                                  e + "T" + e + ".PAS", e + "t" + e + ".pas"}) {
    SCOPED_TRACE(name);
    dos::Handle handle = -1;
    ASSERT_EQ(world.Machine().OpenForRead(name, handle), dos::kOk);
    EXPECT_EQ(world.Machine().CloseFile(handle), dos::kOk);
    EXPECT_TRUE(world.Machine().IsSameFile(name, name));
  }
  EXPECT_EQ(world.ReadBack("a.pas"), "unit A;");
}

TEST(Win32Files, ACreatedFileIsHeldUntilErasedAndNeverWrittenThroughALink) {
  Win32World world;
  dos::Handle handle = -1;
  ASSERT_EQ(world.Machine().CreateForWrite("TALYPACK.DAT", handle), dos::kOk);
  ASSERT_EQ(world.Machine().WriteFile(handle, "MAIN.PAS\r\n", 10), dos::kOk);
  ASSERT_EQ(world.Machine().CloseFile(handle), dos::kOk);
  EXPECT_EQ(world.ReadBack("TALYPACK.DAT"), "MAIN.PAS\r\n");  // others may read it

  // Another run in the same directory cannot create it while it is held.
  dos::win32::Win32Machine other(L"talypack.exe");
  EXPECT_EQ(other.CreateForWrite("TALYPACK.DAT", handle), dos::kAccessDenied);
  EXPECT_EQ(world.ReadBack("TALYPACK.DAT"), "MAIN.PAS\r\n");
  ASSERT_EQ(world.Machine().EraseFile("TALYPACK.DAT"), dos::kOk);
  EXPECT_EQ(world.ReadBack("TALYPACK.DAT"), "<missing>");
  ASSERT_EQ(other.CreateForWrite("TALYPACK.DAT", handle), dos::kOk);
  EXPECT_EQ(other.CloseFile(handle), dos::kOk);
  EXPECT_EQ(other.EraseFile("TALYPACK.DAT"), dos::kOk);

  // A file with a second name is never emptied through either.
  world.MakeFile("main.pas", "program Main;");
  ASSERT_TRUE(CreateHardLinkW(L"TALYPACK.DAT", L"main.pas", nullptr));
  EXPECT_EQ(world.Machine().CreateForWrite("TALYPACK.DAT", handle), dos::kAccessDenied);
  EXPECT_EQ(world.ReadBack("main.pas"), "program Main;");
  EXPECT_TRUE(world.Machine().IsSameFile("TALYPACK.DAT", "MAIN.PAS"));
}

TEST(Win32Files, PathCapacitiesAreTheHostsNotDoss) {
  Win32World world;
  dos::PathCapacities capacities = world.Machine().Capacities();
  EXPECT_FALSE(capacities.fCutsToFit);
  EXPECT_GT(capacities.directory, dos::kDosCapacities.directory);
  EXPECT_GT(capacities.pathVariable, dos::kDosCapacities.pathVariable);
}

TEST(Win32CurrentDirectory, FullNamesSplitIntoDriveAndDirectory) {
  struct Case {
    const wchar_t* full;
    bool split;
    char drive;
    const wchar_t* below;
  } cases[] = {
      {L"C:\\WORK", true, 'C', L"WORK"},
      {L"c:\\work\\src\\", true, 'C', L"work\\src"},
      {L"D:\\", true, 'D', L""},
      {L"\\\\?\\C:\\very\\long", true, 'C', L"very\\long"},
      {L"\\\\server\\share\\dir", false, 0, L""},  // UNC: no drive letter
      {L"\\\\?\\UNC\\server\\share", false, 0, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.full)));
    char drive = 0;
    std::wstring below;
    ASSERT_EQ(dos::win32::SplitDriveDirectory(c.full, drive, below), c.split);
    if (!c.split) continue;
    EXPECT_EQ(drive, c.drive);
    EXPECT_EQ(below, c.below);
  }
}

TEST(Win32CurrentDirectory, EachDriveHasItsOwnAndAMissingDriveHasNone) {
  Win32World world;
  char current = world.Machine().CurrentDrive();
  std::string below;
  ASSERT_EQ(world.Machine().CurrentDirectory(current, below), dos::kOk);
  char drive = 0;
  std::wstring expected;
  ASSERT_TRUE(dos::win32::SplitDriveDirectory(world.Root(), drive, expected));
  EXPECT_EQ(current, drive);
  EXPECT_EQ(below, dos::win32::OemFromWide(expected));

  DWORD drives = GetLogicalDrives();
  for (char letter = 'Z'; letter >= 'D'; --letter) {
    if (drives & (1u << (letter - 'A'))) continue;
    EXPECT_EQ(world.Machine().CurrentDirectory(letter, below), dos::kPathNotFound) << letter;
    break;
  }
}

TEST(Win32Environment, VariablesAreAsTheyAreWithoutTheDriveDirectories) {
  SetEnvironmentVariableW(L"PATH", L"C:\\DOS;c:\\util");
  SetEnvironmentVariableW(L"=D:", L"D:\\SRC");
  Win32World world;
  std::vector<std::string> environment = world.Machine().Environment();
  EXPECT_THAT(environment, Contains("PATH=C:\\DOS;c:\\util"));
  EXPECT_THAT(environment, Each(Not(StartsWith("="))));
  SetEnvironmentVariableW(L"=D:", nullptr);
}

// The quotes around a PATH directory go, as the command interpreter drops
// them; a directory that holds ";" between its quotes DOS would read as two.
TEST(Win32Environment, PathEntriesLoseTheirQuotes) {
  struct Case {
    const char* value;
    const char* dos;
  } cases[] = {
      {"C:\\DOS;c:\\util", "C:\\DOS;c:\\util"},
      {"\"C:\\pkq\"", "C:\\pkq"},
      {"C:\\DOS;\"C:\\Program Files\\PK\";D:\\", "C:\\DOS;C:\\Program Files\\PK;D:\\"},
      {"C:\\\"Program Files\"\\PK", "C:\\Program Files\\PK"},
      {"\"C:\\a;b\";C:\\DOS", "C:\\DOS"},
      {"C:\\DOS;;c:\\util;", "C:\\DOS;;c:\\util;"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(dos::win32::DosPathValue(c.value), c.dos);
  }
  SetEnvironmentVariableW(L"PATH", L"\"C:\\pkq\";C:\\DOS");
  Win32World world;
  EXPECT_THAT(world.Machine().Environment(), Contains("PATH=C:\\pkq;C:\\DOS"));
}

TEST(Win32Child, ExitCodesAsTheChildEndsWithThem) {
  Win32World world;
  std::wstring system(MAX_PATH, L'\0');
  system.resize(GetSystemDirectoryW(system.data(), MAX_PATH));
  std::string cmd = dos::win32::OemFromWide(system) + "\\cmd.exe";
  SetEnvironmentVariableW(L"TALYPACK_FOR_THE_CHILD", L"seen");  // the tool's own environment
  struct Case {
    std::string program;
    const char* tail;
    int exitStatus;
  } cases[] = {
      {cmd, "/c exit 0", 0},
      {cmd, "/c exit 3", 3},
      {cmd, "/c exit 300", 255},                   // must not read as 300 % 256 = 44
      {cmd, "/c exit -1073741510", dos::kKilled},  // 0xC000013A, ended by Ctrl-C
      {cmd, "/c if \"%TALYPACK_FOR_THE_CHILD%\"==\"seen\" exit 7", 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program + " " + c.tail);
    int exitStatus = -2;
    EXPECT_EQ(world.Machine().Execute(c.program, c.tail, exitStatus), dos::kOk);
    EXPECT_EQ(exitStatus, c.exitStatus);
  }
}

TEST(Win32Child, WindowsExitCodesAsDosOnes) {
  struct Case {
    unsigned long code;
    int status;
  } cases[] = {
      {0, 0},
      {1, 1},
      {255, 255},
      {256, 255},
      {0xBFFFFFFF, 255},
      {0xC000013A, dos::kKilled},
      {0xC0000005, dos::kKilled},
      {0xFFFFFFFF, dos::kKilled},
  };
  for (const Case& c : cases) EXPECT_EQ(dos::win32::DosExitStatus(c.code), c.status) << c.code;
}

// Runs the body with the standard output handle replaced.
template <typename Body>
void WithStandardOutput(HANDLE replacement, Body body) {
  HANDLE saved = GetStdHandle(STD_OUTPUT_HANDLE);
  SetStdHandle(STD_OUTPUT_HANDLE, replacement);
  body();
  SetStdHandle(STD_OUTPUT_HANDLE, saved);
}

TEST(Win32Console, FailedWritesGiveTheirErrorNumber) {
  Win32World world;
  WithStandardOutput(INVALID_HANDLE_VALUE,
                     [&] { EXPECT_EQ(world.Machine().WriteConsole("x"), dos::kInvalidHandle); });
  WithStandardOutput(nullptr,
                     [&] { EXPECT_EQ(world.Machine().WriteConsole("x"), dos::kInvalidHandle); });
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 0));
  CloseHandle(readEnd);  // nobody reads the console any more
  WithStandardOutput(writeEnd,
                     [&] { EXPECT_EQ(world.Machine().WriteConsole("x"), dos::kWriteIncomplete); });
  CloseHandle(writeEnd);
}

TEST(Win32Memory, MoreThanTheAddressSpaceHoldsIsRefusedNotThrown) {
  Win32World world;
  EXPECT_EQ(world.Machine().AllocateBlock(std::size_t{1} << 62), nullptr);
}

}  // namespace
}  // namespace win32_test
