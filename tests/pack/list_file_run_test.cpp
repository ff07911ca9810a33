// The list file in whole runs: created before the entries, closed after
// them, the failures of both.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pack_fixture.h"

namespace talypack {
namespace {

class ListFileRun : public PackFixture {
 protected:
  // The lines between the line total and the archiver's or the end's.
  Lines EntryLines() {
    Lines lines = machine().ConsoleLines();
    auto from = std::find_if(lines.begin(), lines.end(),
                             [](const std::string& l) { return l.starts_with("Total Lines"); });
    if (from == lines.end()) return {"<no line total>"};
    auto to = std::find_if(from + 1, lines.end(), [](const std::string& l) {
      return l.empty() || l == "Calling PKZIP" || l.starts_with("USAGE:");
    });
    return Lines(from + 1, to);
  }
};

// A file the scan opened exists: its entry line needs no search. The
// entries it did not open, explicit ones and compiled units are searched
// once each; the list file's name is searched before it is made.
TEST_F(ListFileRun, OnlyWhatTheScanDidNotOpenIsSearchedFor) {
  LayOutWorkedExample();
  machine().AddFile("MAIN.PAS",
                    "USES CRT, UTIL, GONE;\r\n{$I DEFS.INC}\r\n{TALYPACK INCLUDE: READ.ME}\r\n");
  machine().AddFile("READ.ME", "");
  machine().SetParameters({"MAIN", "/T", "/L"});
  EXPECT_EQ(dos::sim::RunWholeTool(machine()), 0);
  EXPECT_EQ(EntryLines(),
            (Lines{"MAIN.TPU not found.", "LOG: ADDING: MAIN.PAS", "LOG: ADDING: UTIL.PAS",
                   "LOG: ADDING: UTIL.TPU", "GONE.PAS not found.", "GONE.TPU not found.",
                   "LOG: ADDING: DEFS.INC", "LOG: ADDING: READ.ME", "TOOLS.TPU not found.",
                   "LOG: ADDING: TOOLS.PAS", "LOG: ADDING: TOOLS.INC"}));
  EXPECT_EQ(machine().Searches(),
            (Lines{"MAIN.TPU", "UTIL.TPU", "GONE.PAS", "GONE.TPU", "READ.ME", "TOOLS.TPU"}));
}

TEST_F(ListFileRun, WorkedExampleWithTAndWithTL) {
  const Lines entries = {"MAIN.TPU not found.", "ADDING: MAIN.PAS", "ADDING: UTIL.PAS",
                         "ADDING: UTIL.TPU",    "ADDING: DEFS.INC", "TOOLS.TPU not found.",
                         "ADDING: TOOLS.PAS",   "ADDING: TOOLS.INC"};
  LayOutWorkedExample();
  machine().AddFile("PKZIP.EXE", "MZ");
  std::string listAtChild;
  machine().SetChildResult(
      {0, dos::kOk, [&](dos::sim::SimulatedDos& m) { listAtChild = m.FileBytes("TALYPACK.DAT"); }});
  machine().SetParameters({"MAIN", "/T"});
  EXPECT_EQ(dos::sim::RunWholeTool(machine()), 0);
  EXPECT_EQ(EntryLines(), entries);
  EXPECT_EQ(listAtChild,
            "MAIN.PAS\r\nUTIL.PAS\r\nUTIL.TPU\r\nDEFS.INC\r\nTOOLS.PAS\r\nTOOLS.INC\r\n");
  ASSERT_EQ(machine().ChildRuns().size(), 1u);
  EXPECT_EQ(machine().ChildRuns()[0].tail, "MAIN @TALYPACK.DAT ");

  Fresh();
  LayOutWorkedExample();
  machine().SetParameters({"MAIN", "/T", "/L"});
  EXPECT_EQ(dos::sim::RunWholeTool(machine()), 0);
  Lines logged = entries;
  for (std::string& line : logged) {
    if (line.starts_with("ADDING: ")) line = "LOG: " + line;
  }
  EXPECT_EQ(EntryLines(), logged);
  EXPECT_FALSE(machine().Exists("TALYPACK.DAT"));
  EXPECT_TRUE(machine().ChildRuns().empty());
}

TEST_F(ListFileRun, AListFileThatCannotBeMadeEndsWithError5) {
  struct Case {
    const char* label;
    std::function<void(dos::sim::SimulatedDos&)> setUp;
    std::string message;
    bool fEntriesShown;
  };
  const Case cases[] = {
      {"a directory stands where the list file goes",
       [](dos::sim::SimulatedDos& m) { m.AddDirectory("TALYPACK.DAT"); },
       "TALYPACK: IOErr of 5 encountered!", false},
      {"a read-only list file from before",
       [](dos::sim::SimulatedDos& m) {
         m.AddFile("TALYPACK.DAT", "old");
         m.SetAttributes("TALYPACK.DAT", dos::sim::kReadOnly);
       },
       "TALYPACK: IOErr of 5 encountered!", false},
      {"a list file that another run holds",
       [](dos::sim::SimulatedDos& m) {
         m.AddFile("TALYPACK.DAT", "OTHER.PAS\r\n");
         m.HoldForAnotherRun("TALYPACK.DAT");
       },
       "TALYPACK: IOErr of 5 encountered!", false},
      {"a full disk, met when the list is closed",
       [](dos::sim::SimulatedDos& m) { m.FillDiskAfter('C', 4); },
       "TALYPACK: IOErr of 101 encountered!", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Fresh();
    machine().AddFile("MAIN.PAS", "");
    machine().AddFile("PKZIP.EXE", "MZ");
    c.setUp(machine());
    machine().SetParameters({"MAIN"});
    EXPECT_EQ(dos::sim::RunWholeTool(machine()), 5);
    EXPECT_EQ(EntryLines(), c.fEntriesShown ? Lines{"ADDING: MAIN.PAS"} : Lines{});
    Lines lines = machine().ConsoleLines();
    ASSERT_GE(lines.size(), 9u);
    EXPECT_EQ(lines[lines.size() - 9], c.message);
    EXPECT_TRUE(machine().ChildRuns().empty());
  }
}

// The list file is never the main source or a listed file: the run ends
// with 5 before the list file is created, and that file keeps its bytes.
TEST_F(ListFileRun, AListFileThatWouldBeACollectedFileEndsWithError5) {
  struct Case {
    const char* label;
    const char* source;  // the main source's name on the command line
    std::vector<std::pair<std::string_view, std::string_view>> files;
  };
  const Case cases[] = {
      {"the main source", "TALYPACK.DAT", {{"TALYPACK.DAT", "USES UTIL;\r\n"}}},
      {"an include", "MAIN", {{"MAIN.PAS", "{$I TALYPACK.DAT}\r\n"}, {"TALYPACK.DAT", "{ defs }"}}},
      {"a special include comment by another path",
       "MAIN",
       {{"MAIN.PAS", "{TALLYPACK INCLUDE: SUB\\..\\TALYPACK.DAT}\r\n"},
        {"SUB\\KEEP", ""},
        {"TALYPACK.DAT", "data"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Fresh();
    machine().AddFile("PKZIP.EXE", "MZ");
    machine().AddFile("UTIL.PAS", "");
    for (const auto& [name, bytes] : c.files) machine().AddFile(name, bytes);
    std::string before = machine().FileBytes("TALYPACK.DAT");
    machine().SetParameters({c.source});
    EXPECT_EQ(dos::sim::RunWholeTool(machine()), 5);
    EXPECT_EQ(EntryLines(), Lines{});
    Lines lines = machine().ConsoleLines();
    ASSERT_GE(lines.size(), 9u);
    EXPECT_EQ(lines[lines.size() - 9], "TALYPACK: IOErr of 5 encountered!");
    EXPECT_EQ(machine().FileBytes("TALYPACK.DAT"), before);
    EXPECT_TRUE(machine().ChildRuns().empty());
  }
}

// A run cut short between the list file's creation and the archiver's start
// (a console that fails at any byte, a break at any service call) leaves no
// list file; one that ends through Fail keeps it, as far as it is written.
TEST_F(ListFileRun, ARunCutShortBeforeTheArchiverLeavesNoListFile) {
  for (bool fArchiver : {true, false}) {
    SCOPED_TRACE(fArchiver ? "with an archiver" : "no archiver: Fail keeps the list");
    auto layOut = [&] {
      Fresh();
      LayOutWorkedExample();
      if (fArchiver) machine().AddFile("PKZIP.EXE", "MZ");
      machine().SetParameters({"MAIN", "/T"});
    };
    layOut();
    const int whole = dos::sim::RunWholeTool(machine());
    const std::size_t consoleBytes = machine().ConsoleBytes().size();
    const int serviceCalls = machine().ServiceCalls();
    EXPECT_EQ(whole, fArchiver ? 0 : 6);
    EXPECT_EQ(machine().Exists("TALYPACK.DAT"), !fArchiver);
    for (std::size_t room = 0; room < consoleBytes; ++room) {
      SCOPED_TRACE("console room " + std::to_string(room));
      layOut();
      machine().FailConsoleAfter(room);
      EXPECT_EQ(dos::sim::RunWholeTool(machine()), dos::kWriteIncomplete);
      EXPECT_FALSE(machine().Exists("TALYPACK.DAT"));
    }
    for (int call = 1; call <= serviceCalls; ++call) {
      SCOPED_TRACE("break at service call " + std::to_string(call));
      layOut();
      machine().BreakAtServiceCall(call);
      int exitCode = dos::sim::RunWholeTool(machine());
      if (!machine().ChildRuns().empty()) break;  // from here on the list is the archiver's
      EXPECT_EQ(exitCode, machine().Break() == dos::sim::BreakOutcome::kHandled ? 255 : whole);
      EXPECT_EQ(machine().Exists("TALYPACK.DAT"), exitCode == 6);
    }
  }
}

}  // namespace
}  // namespace talypack
