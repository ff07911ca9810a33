/*
 * Checks how the collected names become console lines and list file lines, without a scan or an
 * archiver. Each test puts files on the simulated disk, fills the list by hand and emits it,
 * either between creating and closing the list file or, under log only, with no list file at all.
 * The main source comes from the settings and is written ahead of the listed names. Console and
 * list file are compared separately, because a name that is not found appears on the console only.
 */
#include "pack/list_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "pack_fixture.h"

namespace talypack {
namespace {

// Drives the emission alone through the fixture's run, so the exit code shows whether it returned
// or ended the run itself.
class ListWriter : public PackFixture {
 protected:
  // Creates the list file, emits every entry and closes it, as the run does.
  int EmitToListFile() {
    // The body runs inside RunPiece because a failure may end the run in the middle of it. A
    // failed ASSERT_EQ leaves only the lambda: the piece then ends with 0, but the test is still
    // marked as failed.
    return RunPiece([&] {
      context().IOErr = CreateForWriting(context(), run().ListFile, "TALYPACK.DAT");
      ASSERT_EQ(context().IOErr, 0);
      EmitAll();
      // The result goes into the context before Fail is called, since the message quotes IOErr.
      // Closing can be the first step to meet a full disk, when a short list is still waiting in
      // the buffer.
      context().IOErr = CloseTextFile(context(), run().ListFile);
      if (context().IOErr != 0) Fail(context(), 5);
    });
  }
  void EmitAll() { EmitAllEntries(context(), list(), run().ListFile); }
};

// Under /T a missing companion is reported before its source's line, while one that is found
// follows its source: MAIN.TPU comes ahead of MAIN.PAS, UTIL.TPU after UTIL.PAS. Two of the eight
// console lines report missing units, which leaves six names for the file.
TEST_F(ListWriter, WorkedExampleWritesSixLinesAndReportsTheMissingUnits) {
  LayOutWorkedExample();
  settings().fTPU = true;
  // MAIN.PAS is not listed here; adding it would write it twice.
  List({{"UTIL.PAS", false}, {"DEFS.INC", false}, {"TOOLS.PAS", false}, {"TOOLS.INC", false}});
  EXPECT_EQ(EmitToListFile(), 0);
  EXPECT_EQ(machine().ConsoleLines(),
            (Lines{"MAIN.TPU not found.", "ADDING: MAIN.PAS", "ADDING: UTIL.PAS",
                   "ADDING: UTIL.TPU", "ADDING: DEFS.INC", "TOOLS.TPU not found.",
                   "ADDING: TOOLS.PAS", "ADDING: TOOLS.INC"}));
  EXPECT_EQ(machine().FileBytes("TALYPACK.DAT"),
            "MAIN.PAS\r\nUTIL.PAS\r\nUTIL.TPU\r\nDEFS.INC\r\nTOOLS.PAS\r\nTOOLS.INC\r\n");
}

TEST_F(ListWriter, UnderLogOnlyReportsWithTheSameMissingLines) {
  LayOutWorkedExample();
  settings().fTPU = true;
  settings().fLog = true;
  List({{"UTIL.PAS", false}, {"DEFS.INC", false}, {"TOOLS.PAS", false}, {"TOOLS.INC", false}});
  // Calls EmitAll directly, because a log-only run creates no list file; the run's ListFile is
  // passed without having been opened.
  EXPECT_EQ(RunPiece([&] { EmitAll(); }), 0);
  EXPECT_EQ(machine().ConsoleLines(),
            (Lines{"MAIN.TPU not found.", "LOG: ADDING: MAIN.PAS", "LOG: ADDING: UTIL.PAS",
                   "LOG: ADDING: UTIL.TPU", "LOG: ADDING: DEFS.INC", "TOOLS.TPU not found.",
                   "LOG: ADDING: TOOLS.PAS", "LOG: ADDING: TOOLS.INC"}));
  EXPECT_FALSE(machine().Exists("TALYPACK.DAT"));
}

TEST_F(ListWriter, EntriesAndCompanions) {
  // The expected console and listFile leave out the main source's part, which the loop below puts
  // in front according to fTPU.
  struct Case {
    const char* label;
    std::vector<std::pair<std::string, std::string>> disk;  // besides MAIN.PAS
    bool fTPU;
    std::vector<std::pair<const char*, bool>> listed;
    Lines console;         // after the main source's line
    std::string listFile;  // after the main source's line
  };
  const Case cases[] = {
      {"a missing unit source is stood in for by its compiled unit, also without /T",
       {{"UTIL.TPU", ""}},
       false,
       {{"UTIL.PAS", false}},
       {"UTIL.PAS not found.", "ADDING: UTIL.TPU"},
       "UTIL.TPU\r\n"},
      {"a missing include file and its missing companion are both reported",
       {},
       false,
       {{"DEFS.INC", false}},
       {"DEFS.INC not found.", "DEFS.TPU not found."},
       ""},
      {"a missing explicit wildcard entry takes the matching companion pattern",
       {{"ANY.TPU", ""}},
       false,
       {{"*.DOC", true}},
       {"*.DOC not found.", "ADDING: *.TPU"},
       "*.TPU\r\n"},
      {"an explicit wildcard entry that matches is written unchanged",
       {{"DOCS\\README.TXT", ""}},
       true,
       {{"DOCS\\*.T?T", true}},
       {"ADDING: DOCS\\*.T?T"},
       "DOCS\\*.T?T\r\n"},
      {"an explicit entry never has a companion",
       {{"README.TXT", ""}, {"NOTES.PAS", ""}, {"NOTES.TPU", ""}},
       true,
       {{"README.TXT", true}, {"NOTES.PAS", true}},
       {"ADDING: README.TXT", "ADDING: NOTES.PAS"},
       "README.TXT\r\nNOTES.PAS\r\n"},
      {"a directory counts as present",
       {{"DOCS\\X", ""}},
       false,
       {{"DOCS", true}},
       {"ADDING: DOCS"},
       "DOCS\r\n"},
      {"a name ending in a backslash names no entry, though its directory exists",
       {{"DOCS\\X", ""}},
       false,
       {{"DOCS\\", true}, {"..\\", true}},
       {"DOCS\\ not found.", ".TPU not found.", "..\\ not found.", ".TPU not found."},
       ""},
      {"the companion is looked for in the current directory only",
       {{"C:\\LIB\\UTIL.PAS", ""}, {"C:\\LIB\\UTIL.TPU", ""}},
       true,
       {{"C:\\LIB\\UTIL.PAS", false}},
       {"UTIL.TPU not found.", "ADDING: C:\\LIB\\UTIL.PAS"},
       "C:\\LIB\\UTIL.PAS\r\n"},
      {"no companion for other extensions while they exist",
       {{"DEFS.INC", ""}, {"MAIN.PRG", ""}, {"DEFS.TPU", ""}},
       true,
       {{"DEFS.INC", false}, {"MAIN.PRG", false}},
       {"ADDING: DEFS.INC", "ADDING: MAIN.PRG"},
       "DEFS.INC\r\nMAIN.PRG\r\n"},
      {"the extension is the part after the first dot",
       {{"UTIL.PAS.BAK", ""}, {"UTIL.TPU", ""}},
       true,
       {{"UTIL.PAS.BAK", false}},
       {"ADDING: UTIL.PAS.BAK", "ADDING: UTIL.TPU"},
       "UTIL.PAS.BAK\r\nUTIL.TPU\r\n"},
      {"two units of one name share their companion, written twice",
       {{"A\\UTIL.PAS", ""}, {"B\\UTIL.PAS", ""}, {"UTIL.TPU", ""}},
       true,
       {{"A\\UTIL.PAS", false}, {"B\\UTIL.PAS", false}},
       {"ADDING: A\\UTIL.PAS", "ADDING: UTIL.TPU", "ADDING: B\\UTIL.PAS", "ADDING: UTIL.TPU"},
       "A\\UTIL.PAS\r\nUTIL.TPU\r\nB\\UTIL.PAS\r\nUTIL.TPU\r\n"},
      {"an explicit companion and a unit's companion are both written",
       {{"UTIL.PAS", ""}, {"UTIL.TPU", ""}},
       true,
       {{"UTIL.TPU", true}, {"UTIL.PAS", false}},
       {"ADDING: UTIL.TPU", "ADDING: UTIL.PAS", "ADDING: UTIL.TPU"},
       "UTIL.TPU\r\nUTIL.PAS\r\nUTIL.TPU\r\n"},
      {"the main source named again is written twice",
       {},
       false,
       {{"MAIN.PAS", false}},
       {"ADDING: MAIN.PAS"},
       "MAIN.PAS\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Without a new machine and run, the list and the disk would carry over from the row before.
    Fresh();
    machine().AddFile("MAIN.PAS", "");
    machine().AddFile("MAIN.TPU", "");  // keeps the main source's companion quiet
    for (const auto& [name, bytes] : c.disk) machine().AddFile(name, bytes);
    settings().fTPU = c.fTPU;
    for (const auto& [name, fExplicit] : c.listed) list().AddFile(name, fExplicit);
    ASSERT_EQ(EmitToListFile(), 0);
    // Under /T the main source has its own companion, found on the disk, so its line stands
    // between MAIN.PAS and the row's lines.
    Lines expected = {"ADDING: MAIN.PAS"};
    if (c.fTPU) expected.push_back("ADDING: MAIN.TPU");
    expected.insert(expected.end(), c.console.begin(), c.console.end());
    EXPECT_EQ(machine().ConsoleLines(), expected);
    EXPECT_EQ(machine().FileBytes("TALYPACK.DAT"),
              std::string("MAIN.PAS\r\n") + (c.fTPU ? "MAIN.TPU\r\n" : "") + c.listFile);
  }
}

// A DOS file search passes over hidden and system files unless its attribute mask asks for them,
// so these entries would be reported as missing if the mask were left plain.
TEST_F(ListWriter, HiddenAndSystemFilesArePresent) {
  machine().AddFiles({{"MAIN.PAS", ""}, {"SECRET.INC", ""}});
  machine().SetAttributes("MAIN.PAS", dos::sim::kHidden | dos::sim::kSystem | dos::sim::kReadOnly);
  machine().SetAttributes("SECRET.INC", dos::sim::kHidden);
  List({{"SECRET.INC", false}});
  ASSERT_EQ(EmitToListFile(), 0);
  EXPECT_EQ(machine().FileBytes("TALYPACK.DAT"), "MAIN.PAS\r\nSECRET.INC\r\n");
}

// The directory part has 3 + 7 * 9 = 66 characters and the file name 14, which makes 80, one more
// than the search takes.
TEST_F(ListWriter, OnlyTheFirst79CharactersAreSearched) {
  std::string dir = "C:\\";
  for (int i = 0; i < 7; ++i) dir += "ABCDEFGH\\";
  ASSERT_EQ(dir.size(), 66u);
  std::string longName = dir + "ABCDEFGH.INCXY";
  ASSERT_EQ(longName.size(), 80u);
  // The search sees the name without its last character.
  machine().AddFiles({{"MAIN.PAS", ""}, {longName.substr(0, 79), ""}});
  List({{longName.c_str(), true}});
  ASSERT_EQ(EmitToListFile(), 0);
  // The cut applies to the search alone: the list file gets all 80 characters, including the last
  // one, which the file on the disk lacks.
  EXPECT_EQ(machine().FileBytes("TALYPACK.DAT"), "MAIN.PAS\r\n" + longName + "\r\n");
}

// The names come to nearly 10,000 bytes against 100 bytes of room, so the failure strikes while
// entries are being written and not just at the close. The emission then ends the run itself, with
// 5 as exit code and the write error 101 in the message.
TEST_F(ListWriter, AnUnwritableListEndsWithError5AndTheWriteError) {
  machine().AddFile("MAIN.PAS", "");
  for (int i = 0; i < 1000; ++i) machine().AddFile("F" + std::to_string(i) + ".INC", "");
  for (int i = 0; i < 1000; ++i) list().AddFile(ShortText("F" + std::to_string(i) + ".INC"), true);
  machine().FillDiskAfter('C', 100);
  EXPECT_EQ(EmitToListFile(), 5);
  Lines lines = machine().ConsoleLines();
  // Guards the index below, which would wrap round with fewer than nine lines; eight more lines
  // follow the error message.
  ASSERT_GE(lines.size(), 9u);
  EXPECT_EQ(lines[lines.size() - 9], "TALYPACK: IOErr of 101 encountered!");
  // The write that failed ended the run before the last entries were reached.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "ADDING: F999.INC"), 0);
  // An ending through Fail leaves the partly written list file on the disk.
  EXPECT_TRUE(machine().Exists("TALYPACK.DAT"));
}

}  // namespace
}  // namespace talypack
