// The folders a project tells its compiler, as the hints read them from
// TPC.CFG and the compiler's command lines in build scripts.
#include "pack/compiler_folders.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/simulated_dos.h"

namespace talypack {
namespace {

using testing::ElementsAreArray;

// Gives each folder as "file: folder", so that a test checks its origin and its place in the order
// along with its name. The scripts are read by the names passed in, while TPC.CFG is read even
// when that list is empty.
std::vector<std::string> FoldersOf(std::vector<std::pair<std::string, std::string>> files,
                                   std::vector<std::string> scripts) {
  dos::sim::SimulatedDos machine;
  machine.SetCurrentDirectory('C', "WORK");
  for (const auto& [name, bytes] : files) machine.AddFile(name, bytes);
  std::vector<std::string> told;
  for (const CompilerFolder& folder : ReadCompilerFolders(machine, "", scripts)) {
    told.push_back(folder.from + ": " + folder.folder);
  }
  return told;
}

TEST(CompilerFolders, SwitchesOfTheConfigurationAndOfCompilerLines) {
  struct Case {
    const char* label;
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> scripts;
    std::vector<std::string> folders;
  };
  const Case cases[] = {
      {"TPC.CFG: /U, -I and /O, several on a line and with ';', other switches passed over",
       {{"TPC.CFG", "/$R+ /DDEBUG\r\n/U..\\units;C:\\TP\\UNITS\\\r\n-I\"..\\INC\" -O..\\OBJ\r\n"}},
       {},
       {"TPC.CFG: ..\\UNITS", "TPC.CFG: C:\\TP\\UNITS", "TPC.CFG: ..\\INC", "TPC.CFG: ..\\OBJ"}},
      {"script lines that call tpc or bpc, by any path, and no others",
       {{"MAKE.BAT",
         "@echo off\r\nC:\\TP\\BIN\\TPC.EXE /U..\\A main\r\nREM tpcx /U..\\NO\r\n"
         "copy /U..\\NOT x\r\n@bpc -U..\\B main\r\n"},
        {"MAKEFILE", "main.exe: main.pas\r\n\ttpc /U..\\C;..\\A main\r\n"}},
       {"MAKE.BAT", "MAKEFILE"},
       {"MAKE.BAT: ..\\A", "MAKE.BAT: ..\\B", "MAKEFILE: ..\\C"}},
      {"a configuration beside a script: each folder once, from the first that names it",
       {{"TPC.CFG", "/U..\\UNITS\r\n"}, {"BUILD.CMD", "tpc /U..\\UNITS /U..\\MORE main\r\n"}},
       {"BUILD.CMD", "TPC.CFG"},
       {"TPC.CFG: ..\\UNITS", "BUILD.CMD: ..\\MORE"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_THAT(FoldersOf(c.files, c.scripts), ElementsAreArray(c.folders));
  }
}

TEST(CompilerFolders, OnlyTheFirstBytesOfAFileAreRead) {
  // The blanks alone are as long as the limit, so /ULATE begins 11 bytes beyond it, after the 9
  // bytes of the first line and a line end.
  std::string padding(kReadLimit, ' ');
  EXPECT_THAT(FoldersOf({{"TPC.CFG", "/UFIRST\r\n" + padding + "\r\n/ULATE\r\n"}}, {}),
              ElementsAreArray({"TPC.CFG: FIRST"}));
}

}  // namespace
}  // namespace talypack
