// What the simulated DOS machine does beyond the shared machine contract:
// DOS name resolution across drives, attributes, injected faults, and the
// record of the run it keeps for the tests.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/simulated_dos.h"

namespace dos::sim {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// The whole file through the run's services, or the first error on the way.
Error ReadWhole(SimulatedDos& machine, std::string_view name, std::string& bytes) {
  bytes.clear();
  Handle handle = -1;
  Error error = machine.OpenForRead(name, handle);
  if (error != kOk) return error;
  char buffer[7];  // small, so that reads of several pieces are exercised
  std::size_t got = 0;
  // Zero bytes with kOk mark the end of the file. An eight-byte file takes three calls: seven
  // bytes, one, none.
  while ((error = machine.ReadFile(handle, buffer, sizeof buffer, got)) == kOk && got > 0) {
    bytes.append(buffer, got);
  }
  // The handle is given back after a read error too. The result of the close is dropped, so the
  // caller gets the error of the read.
  machine.CloseFile(handle);
  return error;
}

// Two drives, each with a current directory below its root.
class TwoDrives : public testing::Test {
 protected:
  void SetUp() override {
    // The same name holds different bytes in each place, so the bytes read back tell which file a
    // name led to. C:\WORK has no PKZIP.EXE, so a "D:" that was ignored would show.
    machine.AddFiles({
        {"C:\\X", "C root X"},
        {"C:\\WORK\\X", "C work X"},
        {"C:\\WORK\\MAIN.PAS", "main"},
        {"C:\\UTIL\\PKZIP.EXE", "C util pkzip"},
        {"D:\\PKZIP.EXE", "D root pkzip"},
        {"D:\\TOOLS\\PKZIP.EXE", "D tools pkzip"},
    });
    machine.SetCurrentDrive('C');
    machine.SetCurrentDirectory('C', "WORK");
    machine.SetCurrentDirectory('D', "\\tools");
  }

  SimulatedDos machine;
};

TEST_F(TwoDrives, NamesResolveAsDosResolvesThem) {
  struct Case {
    std::string name;
    Error error;
    std::string bytes;
  };
  // The name with a zero byte needs its length, 8 + 1 + 4 = 13, as a plain literal would end at
  // the zero; the machine ends the name there and finds MAIN.PAS. Going above the root, through a
  // file, through an empty part or to an unknown drive is a missing path, while a missing last
  // part is a missing file. A directory opened as a file is refused.
  const Case cases[] = {
      {"C:\\WORK\\..\\X", kOk, "C root X"},
      {"X", kOk, "C work X"},
      {"\\X", kOk, "C root X"},
      {".\\X", kOk, "C work X"},
      {"..\\X", kOk, "C root X"},
      {"c:x", kOk, "C work X"},
      {"D:PKZIP.EXE", kOk, "D tools pkzip"},
      {"d:pkzip.exe", kOk, "D tools pkzip"},
      {"D:\\PKZIP.EXE", kOk, "D root pkzip"},
      {"D:..\\PKZIP.EXE", kOk, "D root pkzip"},
      {"\\UTIL\\pkzip.exe", kOk, "C util pkzip"},
      {"Main.Pas", kOk, "main"},
      {std::string("MAIN.PAS\0.BAK", 13), kOk, "main"},
      // ".." is settled on the name, before the disk is looked at.
      {"C:\\NOWHERE\\..\\X", kOk, "C root X"},
      {"C:\\..\\X", kPathNotFound, ""},
      {"C:\\NOWHERE\\X", kPathNotFound, ""},
      {"MAIN.PAS\\X", kPathNotFound, ""},
      {"C:\\WORK\\\\X", kPathNotFound, ""},
      {"E:\\X", kPathNotFound, ""},
      {"Y", kFileNotFound, ""},
      {"C:\\WORK", kAccessDenied, ""},
      // A name ending in "\" names no entry, the root's name included.
      {"C:\\WORK\\", kFileNotFound, ""},
      {"C:\\", kFileNotFound, ""},
      {"C:\\NOWHERE\\", kPathNotFound, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes;
    EXPECT_EQ(ReadWhole(machine, c.name, bytes), c.error);
    EXPECT_EQ(bytes, c.bytes);
  }
  EXPECT_EQ(machine.OpenFileCount(), 0);
}

// A drive letter is taken in either case, and a directory is given back in upper case without
// drive or leading "\"; the root is the empty string. Drive E was never set up, hence
// kInvalidDrive.
TEST_F(TwoDrives, EachDriveKeepsItsCurrentDirectory) {
  std::string path;
  EXPECT_EQ(machine.CurrentDrive(), 'C');
  EXPECT_EQ(machine.CurrentDirectory('C', path), kOk);
  EXPECT_EQ(path, "WORK");
  EXPECT_EQ(machine.CurrentDirectory('d', path), kOk);
  EXPECT_EQ(path, "TOOLS");
  EXPECT_EQ(machine.CurrentDirectory('E', path), kInvalidDrive);

  machine.SetCurrentDirectory('C', "util\\zip");
  EXPECT_EQ(machine.CurrentDirectory('C', path), kOk);
  EXPECT_EQ(path, "UTIL\\ZIP");
  machine.SetCurrentDirectory('C', "");
  EXPECT_EQ(machine.CurrentDirectory('C', path), kOk);
  EXPECT_EQ(path, "");

  // Changing the drive leaves the directories alone, so a name without a drive now starts from
  // D:\TOOLS, and one with a leading "\" from the root of D.
  machine.SetCurrentDrive('d');
  EXPECT_EQ(machine.CurrentDrive(), 'D');
  std::string bytes;
  EXPECT_EQ(ReadWhole(machine, "PKZIP.EXE", bytes), kOk);
  EXPECT_EQ(bytes, "D tools pkzip");
  EXPECT_EQ(ReadWhole(machine, "\\PKZIP.EXE", bytes), kOk);
  EXPECT_EQ(bytes, "D root pkzip");
}

// A mask of 0 finds plain and read-only files; hidden, system and directory entries each need
// their own bit in the mask, so kHidden does not find KERNEL.
TEST(SimulatedFindFirst, AttributeMaskDecidesWhichKindsAreFound) {
  SimulatedDos machine;
  machine.AddFiles({{"PLAIN", ""}, {"LOCKED", ""}, {"SECRET", ""}, {"KERNEL", ""}});
  machine.AddDirectory("FOLDER");
  machine.SetAttributes("LOCKED", kReadOnly | kArchive);
  machine.SetAttributes("SECRET", kHidden);
  machine.SetAttributes("KERNEL", kSystem);
  struct Case {
    const char* name;
    std::uint8_t mask;
    bool fFound;
  };
  const Case cases[] = {
      {"PLAIN", 0, true},        {"LOCKED", 0, true},          {"SECRET", 0, false},
      {"SECRET", kHidden, true}, {"KERNEL", kHidden, false},   {"KERNEL", kSystem, true},
      {"FOLDER", 0, false},      {"FOLDER", kDirectory, true}, {"FOLDER", kAnyAttribute, true},
      {"S*", 0, false},          {"S*", kAnyAttribute, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " mask " + std::to_string(c.mask));
    std::string entry;
    Error error = machine.FindFirst(c.name, c.mask, entry);
    EXPECT_EQ(error == kOk, c.fFound) << "error " << error;
    if (c.fFound) {
      EXPECT_EQ(entry, c.name[0] == 'S' ? "SECRET" : c.name);
    }
  }
}

TEST(SimulatedFindFirst, WildcardFindsTheFirstStoredNameInOrder) {
  SimulatedDos machine;
  // The files are added against the order of their names: PKUNZIP.EXE is found before PKZIP.EXE
  // because U sorts before Z, not because it was added first. The lower-case name comes back in
  // upper case.
  machine.AddFiles({{"pkzip.exe", ""}, {"PKUNZIP.EXE", ""}, {"README", ""}});
  std::string entry;
  ASSERT_EQ(machine.FindFirst("pk*.exe", kAnyAttribute, entry), kOk);
  EXPECT_EQ(entry, "PKUNZIP.EXE");
  ASSERT_EQ(machine.FindFirst("pkz?p.*", kAnyAttribute, entry), kOk);
  EXPECT_EQ(entry, "PKZIP.EXE");
  // A whole-name match: "*.*" needs a dot, which README does not have.
  ASSERT_EQ(machine.FindFirst("R*.*", kAnyAttribute, entry), kNoMoreFiles);
  ASSERT_EQ(machine.FindFirst("R*", kAnyAttribute, entry), kOk);
  EXPECT_EQ(entry, "README");
}

TEST(SimulatedCreate, EmptiesTheFileAndGivesItNormalAttributes) {
  SimulatedDos machine;
  machine.AddFile("LIST.DAT", "old contents");
  machine.SetAttributes("LIST.DAT", kArchive | kHidden);
  Handle handle = -1;
  ASSERT_EQ(machine.CreateForWrite("list.dat", handle), kOk);
  EXPECT_EQ(machine.FileBytes("LIST.DAT"), "");
  EXPECT_EQ(machine.Attributes("LIST.DAT"), 0);
  EXPECT_EQ(machine.WriteFile(handle, "new", 3), kOk);
  EXPECT_EQ(machine.CloseFile(handle), kOk);
  EXPECT_EQ(machine.FileBytes("LIST.DAT"), "new");
  EXPECT_EQ(machine.CloseFile(handle), kInvalidHandle);
}

// --- Faults ------------------------------------------------------------------

TEST(SimulatedFaults, FullDiskWritesWhatFitsThenFailsWith101OnThatDriveOnly) {
  SimulatedDos machine;
  machine.AddDrive('D');
  machine.FillDiskAfter('C', 5);
  Handle onC = -1;
  Handle onD = -1;
  ASSERT_EQ(machine.CreateForWrite("C:\\OUT", onC), kOk);
  ASSERT_EQ(machine.CreateForWrite("D:\\OUT", onD), kOk);
  EXPECT_EQ(machine.WriteFile(onC, "abc", 3), kOk);
  // Three of the five bytes of room are used, so "de" is written and "fg" is not; the call still
  // fails as a whole. From then on no byte fits.
  EXPECT_EQ(machine.WriteFile(onC, "defg", 4), kWriteIncomplete);
  EXPECT_EQ(machine.WriteFile(onC, "h", 1), kWriteIncomplete);
  EXPECT_EQ(machine.WriteFile(onD, "abcdefgh", 8), kOk);
  machine.CloseFile(onC);
  machine.CloseFile(onD);
  EXPECT_EQ(machine.FileBytes("C:\\OUT"), "abcde");
  EXPECT_EQ(machine.FileBytes("D:\\OUT"), "abcdefgh");
}

TEST(SimulatedFaults, EveryServiceOnADriveThatIsNotReadyFailsWith152) {
  SimulatedDos machine;
  machine.AddFiles({{"D:\\PKZIP.EXE", "zip"}, {"C:\\MAIN.PAS", "main"}});
  Handle openedBefore = -1;
  ASSERT_EQ(machine.OpenForRead("D:\\PKZIP.EXE", openedBefore), kOk);
  machine.SetDriveNotReady('D');

  Handle handle = -1;
  std::string text;
  std::size_t got = 0;
  char byte = 0;
  int exitStatus = 0;
  EXPECT_EQ(machine.OpenForRead("D:\\PKZIP.EXE", handle), kDriveNotReady);
  EXPECT_EQ(machine.CreateForWrite("D:\\NEW", handle), kDriveNotReady);
  EXPECT_EQ(machine.EraseFile("D:\\PKZIP.EXE"), kDriveNotReady);
  EXPECT_EQ(machine.FindFirst("D:\\*", kAnyAttribute, text), kDriveNotReady);
  EXPECT_EQ(machine.CurrentDirectory('D', text), kDriveNotReady);
  EXPECT_EQ(machine.Execute("D:\\PKZIP.EXE", "", exitStatus), kDriveNotReady);
  EXPECT_EQ(machine.ReadFile(openedBefore, &byte, 1, got), kDriveNotReady);
  // The close reports the fault but still gives up the handle, as the count of 0 shows.
  EXPECT_EQ(machine.CloseFile(openedBefore), kDriveNotReady);
  EXPECT_EQ(machine.OpenFileCount(), 0);

  // The other drive works, and the set-up helpers still see drive D.
  EXPECT_EQ(ReadWhole(machine, "C:\\MAIN.PAS", text), kOk);
  EXPECT_TRUE(machine.Exists("D:\\PKZIP.EXE"));
  machine.SetDriveNotReady('D', false);
  EXPECT_EQ(ReadWhole(machine, "D:\\PKZIP.EXE", text), kOk);
}

TEST(SimulatedFaults, ReadErrorComesAfterTheFirstBytes) {
  SimulatedDos machine;
  machine.AddFile("MAIN.PAS", "abcdefgh");
  machine.FailReadAfter("MAIN.PAS", 4);
  Handle handle = -1;
  ASSERT_EQ(machine.OpenForRead("MAIN.PAS", handle), kOk);
  char buffer[3];
  std::size_t got = 0;
  // With a buffer of three, the four good bytes come as "abc" and "d". The short read is still
  // kOk; the failure waits for the next call, which gives no bytes.
  EXPECT_EQ(machine.ReadFile(handle, buffer, sizeof buffer, got), kOk);
  EXPECT_EQ(std::string(buffer, got), "abc");
  EXPECT_EQ(machine.ReadFile(handle, buffer, sizeof buffer, got), kOk);
  EXPECT_EQ(std::string(buffer, got), "d");
  EXPECT_EQ(machine.ReadFile(handle, buffer, sizeof buffer, got), kGeneralFailure);
  EXPECT_EQ(got, 0u);
}

TEST(SimulatedFaults, MemoryBudgetRefusesWhatWouldPassIt) {
  SimulatedDos machine;
  machine.SetMemoryBudget(100);
  void* first = machine.AllocateBlock(60);
  ASSERT_NE(first, nullptr);
  // 60 + 50 would pass 100, so nothing is given and nothing is counted; 60 + 40 is exactly the
  // budget and fits.
  EXPECT_EQ(machine.AllocateBlock(50), nullptr);
  void* second = machine.AllocateBlock(40);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(machine.AllocateBlock(1), nullptr);
  EXPECT_EQ(machine.BlockBytes(), 100u);
  static_cast<char*>(first)[59] = 'x';  // the block is real memory
  machine.FreeBlock(first, 60);
  EXPECT_EQ(machine.BlockBytes(), 40u);
  EXPECT_NE(machine.AllocateBlock(60), nullptr);
  EXPECT_EQ(machine.PeakBlockBytes(), 100u);
  // The block was allocated with 40 bytes. The caller must name that size when freeing it; 41 is
  // recorded as a defect.
  machine.FreeBlock(second, 41);
  EXPECT_THAT(machine.TakeDefects(), ElementsAre(HasSubstr("another size")));
}

TEST(SimulatedFaults, ConsoleTakesItsRoomThenFailsWith101) {
  SimulatedDos machine;
  machine.FailConsoleAfter(5);
  EXPECT_EQ(machine.WriteConsole("abc"), kOk);
  // Room for two is left after "abc": "de" is kept, and the call fails for the rest.
  EXPECT_EQ(machine.WriteConsole("defg"), kWriteIncomplete);
  EXPECT_EQ(machine.WriteConsole("x"), kWriteIncomplete);
  EXPECT_EQ(machine.ConsoleBytes(), "abcde");
}

TEST(SimulatedFaults, TooManyOpenFilesGives4UntilOneIsClosed) {
  SimulatedDos machine;
  machine.AddFiles({{"A", ""}, {"B", ""}, {"C", ""}});
  machine.SetMaxOpenFiles(2);
  Handle a = -1, b = -1, c = -1;
  ASSERT_EQ(machine.OpenForRead("A", a), kOk);
  ASSERT_EQ(machine.OpenForRead("B", b), kOk);
  EXPECT_NE(a, b);
  EXPECT_EQ(machine.OpenForRead("C", c), kTooManyOpenFiles);
  EXPECT_EQ(machine.CreateForWrite("D", c), kTooManyOpenFiles);
  EXPECT_FALSE(machine.Exists("D"));
  machine.CloseFile(a);
  EXPECT_EQ(machine.OpenForRead("C", c), kOk);
}

// The pointer is the one handed to SetBreakHandler together with the function, here the address of
// the test's counter.
void CountBreak(void* breaksSeen) { ++*static_cast<int*>(breaksSeen); }
void EndOnBreak(void* machine) { static_cast<Machine*>(machine)->Terminate(255); }

TEST(SimulatedBreak, ArrivesAtTheNthServiceCall) {
  SimulatedDos machine;
  int breaksSeen = 0;
  machine.SetBreakHandler(CountBreak, &breaksSeen);
  // The calls are counted from here: CurrentDrive is the first, Environment the second, and the
  // next CurrentDrive the third, at which the handler runs.
  machine.BreakAtServiceCall(3);
  machine.CurrentDrive();
  machine.Environment();
  EXPECT_EQ(breaksSeen, 0);
  EXPECT_EQ(machine.Break(), BreakOutcome::kNotRaised);
  machine.CurrentDrive();
  EXPECT_EQ(breaksSeen, 1);
  EXPECT_EQ(machine.Break(), BreakOutcome::kHandled);
  machine.CurrentDrive();
  EXPECT_EQ(breaksSeen, 1);
}

TEST(SimulatedBreak, PassesByWhileTheOriginalHandlingIsInForce) {
  SimulatedDos machine;
  int breaksSeen = 0;
  machine.SetBreakHandler(CountBreak, &breaksSeen);
  // The swap puts the original handlers in force, so the break goes to them, and CountBreak must
  // not see it.
  machine.SwapHandlers();
  machine.BreakAtServiceCall(1);
  machine.CurrentDrive();
  EXPECT_EQ(breaksSeen, 0);
  EXPECT_EQ(machine.Break(), BreakOutcome::kPassedOn);
}

TEST(SimulatedBreak, EndsTheRunThroughTheHandlerAndWaitsWithoutOne) {
  {
    SimulatedDos machine;
    machine.SetBreakHandler(EndOnBreak, &machine);
    // The first WriteConsole passes and writes its dot. The break comes at the second before it
    // writes, and the handler ends the run with 255, so the console holds one dot and the endless
    // loop is left.
    machine.BreakAtServiceCall(2);
    int code = machine.RunToEnd([&] {
      for (;;) machine.WriteConsole(".");
    });
    EXPECT_EQ(code, 255);
    EXPECT_EQ(machine.ConsoleBytes(), ".");
    EXPECT_EQ(machine.Break(), BreakOutcome::kHandled);
  }
  {
    SimulatedDos machine;
    // Without a handler the break waits: the first CurrentDrive leaves it at kNotRaised, and it is
    // delivered once the handler is set.
    machine.BreakAtServiceCall(1);
    EXPECT_EQ(machine.RunToEnd([&] {
      machine.CurrentDrive();
      EXPECT_EQ(machine.Break(), BreakOutcome::kNotRaised);
      machine.SetBreakHandler(EndOnBreak, &machine);
      machine.CurrentDrive();
    }),
              255);
    EXPECT_EQ(machine.Break(), BreakOutcome::kHandled);
  }
}

// --- Recording ---------------------------------------------------------------

TEST(SimulatedRecord, FilesReadAreTheNamesAskedForInOrderFoundOrNot) {
  SimulatedDos machine;
  machine.AddFile("MAIN.PAS", "");
  std::string bytes;
  ReadWhole(machine, "main.pas", bytes);
  ReadWhole(machine, "MISSING.INC", bytes);
  // The length 10 is 8 + 1 + 1; the record keeps the name up to the zero byte. The names stay as
  // spelled, so main.pas is not made upper case.
  ReadWhole(machine, std::string("UTIL.PAS\0X", 10), bytes);
  EXPECT_EQ(machine.FilesRead(), (std::vector<std::string>{"main.pas", "MISSING.INC", "UTIL.PAS"}));
}

TEST(SimulatedRecord, ConsoleLinesSplitAtCrLfOnly) {
  SimulatedDos machine;
  // The unfinished text after the last CR LF counts as a line and runs on into the next write:
  // "Scanning " and "MAIN.PAS" become one. The LF alone stays inside its line.
  machine.WriteConsole("TALYPACK\r\n\r\nbare\nLF\r\nScanning ");
  machine.WriteConsole("MAIN.PAS");
  EXPECT_EQ(machine.ConsoleLines(),
            (std::vector<std::string>{"TALYPACK", "", "bare\nLF", "Scanning MAIN.PAS"}));
}

TEST(SimulatedRecord, ParametersSplitAsDosSplitsACommandTail) {
  SimulatedDos machine;
  // Blanks and control bytes such as tab and 0x01 part the parameters, and runs of them count
  // once. Quotes have no meaning, so the quoted text falls into two parameters, each with one
  // quote mark.
  machine.SetCommandTail("  main\t/T \"-ex  -r\"\x01x \xe9t\xe9 ");
  ASSERT_EQ(machine.ParamCount(), 6);
  EXPECT_EQ(machine.ParamStr(1), "main");
  EXPECT_EQ(machine.ParamStr(2), "/T");
  EXPECT_EQ(machine.ParamStr(3), "\"-ex");
  EXPECT_EQ(machine.ParamStr(4), "-r\"");
  EXPECT_EQ(machine.ParamStr(5), "x");
  EXPECT_EQ(machine.ParamStr(6), "\xe9t\xe9");  // bytes above 127 are no separators
  EXPECT_EQ(machine.ParamStr(7), "");
  EXPECT_EQ(machine.ParamStr(0), "C:\\TALYPACK.EXE");
}

TEST(SimulatedRecord, ChildRunsKeepProgramCutTailAndTheStateAtTheRun) {
  SimulatedDos machine;
  machine.AddFiles({{"C:\\UTIL\\PKZIP.EXE", ""}, {"TALYPACK.DAT", "MAIN.PAS\r\n"}});
  std::string listSeen;
  // The action runs as the child, inside Execute. It reads the list while it still exists and then
  // erases it, which shows that the child works on the same disk.
  machine.SetChildResult({3, kOk, [&](SimulatedDos& dos) {
                            std::string bytes;
                            ReadWhole(dos, "TALYPACK.DAT", bytes);
                            listSeen = bytes;
                            dos.EraseFile("TALYPACK.DAT");
                          }});
  // The record of a run must show the state at its start, so each value is moved from its first
  // state: ten bytes held, one trim, handlers swapped.
  machine.AllocateBlock(10);
  machine.TrimHeap();
  machine.SwapHandlers();
  int callsBefore = machine.ServiceCalls();
  // The tail is 19 + 120 = 139 bytes long, and the record keeps the first 126, which end in 107
  // letters p.
  std::string tail = "MAIN @TALYPACK.DAT " + std::string(120, 'p');
  int exitStatus = -7;
  ASSERT_EQ(machine.Execute("C:\\UTIL\\PKZIP.EXE", tail, exitStatus), kOk);
  machine.SwapHandlers();

  EXPECT_EQ(exitStatus, 3);
  EXPECT_EQ(listSeen, "MAIN.PAS\r\n");
  EXPECT_FALSE(machine.Exists("TALYPACK.DAT"));
  // The child's own file activity is not the run's.
  EXPECT_TRUE(machine.FilesRead().empty());
  // The two calls are Execute and SwapHandlers; the child's open, reads, close and erase are not
  // counted.
  EXPECT_EQ(machine.ServiceCalls(), callsBefore + 2);
  ASSERT_EQ(machine.ChildRuns().size(), 1u);
  const ChildRun& run = machine.ChildRuns()[0];
  EXPECT_EQ(run.program, "C:\\UTIL\\PKZIP.EXE");
  EXPECT_EQ(run.tail, tail.substr(0, 126));
  EXPECT_FALSE(run.fOwnHandlers);
  EXPECT_EQ(run.blockBytes, 10u);
  EXPECT_EQ(run.trimHeapCalls, 1);
  EXPECT_EQ(run.openFiles, 0);
  EXPECT_EQ(machine.SwapHandlerCalls(), 2);
  EXPECT_TRUE(machine.HandlersAreOwn());
}

TEST(SimulatedRecord, ChildThatCannotLoadIsRecordedWithItsError) {
  SimulatedDos machine;
  machine.AddFile("PKZIP.EXE", "");
  machine.AddDirectory("FOLDER.EXE");
  bool fRan = false;
  int exitStatus = 0;
  EXPECT_EQ(machine.Execute("GONE.EXE", "", exitStatus), kFileNotFound);
  EXPECT_EQ(machine.Execute("FOLDER.EXE", "", exitStatus), kAccessDenied);
  // The load error stands for a program that exists but does not start, so its action must not
  // run.
  machine.SetChildResult({0, kNotEnoughMemory, [&](SimulatedDos&) { fRan = true; }});
  EXPECT_EQ(machine.Execute("PKZIP.EXE", "", exitStatus), kNotEnoughMemory);
  EXPECT_FALSE(fRan);
  ASSERT_EQ(machine.ChildRuns().size(), 3u);
  EXPECT_EQ(machine.ChildRuns()[2].loadError, kNotEnoughMemory);
  machine.SetChildResult({kKilled, kOk, nullptr});
  // Being killed is a way the child ended, not a failure to load: Execute gives kOk and the status
  // says kKilled.
  EXPECT_EQ(machine.Execute("PKZIP.EXE", "", exitStatus), kOk);
  EXPECT_EQ(exitStatus, kKilled);
}

TEST(SimulatedRun, RunToEndReturnsTheExitCode) {
  SimulatedDos machine;
  int code = machine.RunToEnd([&] { machine.Terminate(7); });
  EXPECT_EQ(code, 7);
  EXPECT_EQ(machine.ExitCode(), 7);
}

TEST(SimulatedRun, ARunThatReturnsIsADefect) {
  SimulatedDos machine;
  // A body has to end through Terminate. One that simply returns gives -1 and leaves ExitCode
  // without a value, so it cannot pass for an exit with code 0.
  int code = machine.RunToEnd([] {});
  EXPECT_THAT(machine.TakeDefects(), ElementsAre(HasSubstr("without ending")));
  EXPECT_EQ(code, -1);
  EXPECT_FALSE(machine.ExitCode().has_value());
}

// As on the host, nothing of the run goes on once it has ended.
TEST(SimulatedRun, AServiceAfterTheEndIsADefect) {
  SimulatedDos machine;
  EXPECT_EQ(machine.RunToEnd([&] { machine.Terminate(3); }), 3);
  EXPECT_TRUE(machine.Defects().empty());
  // This call and the second Terminate each add a defect, but the machine goes on: code 3 is
  // replaced with 4.
  machine.CurrentDrive();
  EXPECT_EQ(machine.RunToEnd([&] { machine.Terminate(4); }), 4);
  EXPECT_THAT(machine.TakeDefects(), ElementsAre(HasSubstr("after the run ended"),
                                                 HasSubstr("Terminate after the run ended")));
  EXPECT_EQ(machine.ExitCode(), 4);
}

TEST(SimulatedSetUp, ANameThatLeadsNowhereIsADefect) {
  SimulatedDos machine;
  machine.AddFile("C:\\A.TXT", "x");
  // A.TXT is a file, so nothing can lie below it. Wrong set-up is recorded in the order it happens
  // and does not stop the test.
  machine.AddFile("C:\\A.TXT\\B.TXT", "y");
  machine.FileBytes("C:\\NONE.TXT");
  EXPECT_THAT(machine.TakeDefects(),
              ElementsAre(HasSubstr("stands in the way"), HasSubstr("no entry")));
}

}  // namespace
}  // namespace dos::sim
