// TALYPACK_DIRS in whole runs on the simulated machine: which names are
// searched in the folders, in which order, under which path they go on.
#include "scan/unit_folders.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/simulated_dos.h"
#include "support/whole_run.h"

namespace talypack {
namespace {

using testing::ElementsAreArray;

TEST(UnitFolders, ReadFromTheEnvironmentInOrder) {
  struct Case {
    std::vector<std::string> environment;
    std::vector<std::string> folders;
  } cases[] = {
      {{}, {}},
      {{"TALYPACK_DIRS="}, {}},
      {{"PATH=C:\\DOS", "TALYPACK_DIRS=..\\units;;D:\\Lib\\;C:"}, {"..\\UNITS", "D:\\LIB\\", "C:"}},
      // As PATH is: the name in upper case only.
      {{"talypack_dirs=UNITS"}, {}},
  };
  for (const Case& c : cases) {
    dos::sim::SimulatedDos machine;
    machine.SetEnvironment(c.environment);
    // The matcher compares order and count too, so an empty expectation fails if even one folder
    // comes back.
    EXPECT_THAT(ReadUnitFolders(machine), ElementsAreArray(c.folders));
  }
}

// Each case is one run of the whole tool on a machine of its own, judged by two results: the
// progress lines, which show where a file was opened, and the list file, which shows the path it
// goes on under.
TEST(UnitFolders, ANameIsSearchedWhereItIsNamedThenInEachFolderInTurn) {
  struct Case {
    const char* label;
    const char* folders;
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> progress;  // the progress lines after the main source's
    // The whole text of the list file. A name found nowhere is missing from it, and so is
    // README.DOC, which lies only in LIB and is not searched for there.
    std::string list;
  } cases[] = {
      {"where it is named first",
       "LIB;D:\\LIB",
       {{"MAIN.PAS", "USES UTIL;\r\n"}, {"UTIL.PAS", ""}, {"LIB\\UTIL.PAS", ""}},
       {"PROCESSING: UTIL.PAS"},
       "MAIN.PAS\r\nUTIL.PAS\r\n"},
      {"then the folders in order, a drive's and one ending in \\ too",
       "LIB;D:\\LIB\\",
       {{"MAIN.PAS", "USES UTIL, TOOLS;\r\n"},
        {"D:\\LIB\\UTIL.PAS", ""},
        {"D:\\LIB\\TOOLS.PAS", ""},
        {"LIB\\TOOLS.PAS", ""}},
       {"PROCESSING: D:\\LIB\\UTIL.PAS", "PROCESSING: LIB\\TOOLS.PAS"},
       "MAIN.PAS\r\nD:\\LIB\\UTIL.PAS\r\nLIB\\TOOLS.PAS\r\n"},
      {"a relative name whole, a rooted one by its last part",
       "LIB",
       {{"MAIN.PAS", "{$I INC\\A.INC}\r\n{$I C:\\TP\\B.INC}\r\n{$I D:C.INC}\r\n"},
        {"LIB\\INC\\A.INC", ""},
        {"LIB\\B.INC", ""},
        {"LIB\\C.INC", ""}},
       {"PROCESSING: LIB\\INC\\A.INC", "PROCESSING: LIB\\B.INC", "PROCESSING: LIB\\C.INC"},
       "MAIN.PAS\r\nLIB\\INC\\A.INC\r\nLIB\\B.INC\r\nLIB\\C.INC\r\n"},
      {"explicit names stay as written",
       "LIB",
       {{"MAIN.PAS", "{TALLYPACK INCLUDE: README.DOC}\r\n"}, {"LIB\\README.DOC", ""}},
       {},
       "MAIN.PAS\r\n"},
      {"found nowhere: as without folders",
       "LIB",
       {{"MAIN.PAS", "USES GONE;\r\n{$I NOWHERE\\X.INC}\r\n"}},
       {"PROCESSING: GONE.PAS not found.", "PROCESSING: NOWHERE\\X.INC IOErr=3"},
       "MAIN.PAS\r\n"},
  };
  // Each run is made again with workers scanning ahead (RunWholeTool),
  // which read a file not where it is named in the folders as well.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    dos::sim::SimulatedDos machine;
    machine.AddDrive('D');
    for (const auto& [name, bytes] : c.files) machine.AddFile(name, bytes);
    machine.AddFile("C:\\UTIL\\PKZIP.EXE", "MZ");
    machine.SetEnvironment({"PATH=C:\\UTIL", std::string("TALYPACK_DIRS=") + c.folders});
    std::string list;
    // The list is copied out at the moment the child runs. Should the child never be started, the
    // string stays empty and the comparison below fails, since every expected list holds at least
    // MAIN.PAS.
    machine.SetChildResult(
        {0, dos::kOk, [&](dos::sim::SimulatedDos& dos) { list = dos.FileBytes("TALYPACK.DAT"); }});
    machine.SetCommandTail("MAIN");
    EXPECT_EQ(dos::sim::RunWholeTool(machine), 0);
    std::vector<std::string> progress;
    for (const std::string& line : machine.ConsoleLines()) {
      // Other console output is passed over, and so is the main source's own line, which would be
      // the same in every case.
      if (line.starts_with("PROCESSING: ") && line != "PROCESSING: MAIN.PAS") {
        progress.push_back(line);
      }
    }
    EXPECT_THAT(progress, ElementsAreArray(c.progress));
    EXPECT_EQ(list, c.list);
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(machine.Defects().empty()) << machine.TakeDefects().front();
  }
}

}  // namespace
}  // namespace talypack
