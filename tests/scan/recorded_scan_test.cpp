// Files scanned apart from the run into records and replayed: a whole run
// tells the same with records as without, on files that end with a comment,
// a list or a clause still open (the next file starts with a flag set), with
// read faults, a directory, missing files, a ^Z, cut lines and a file whose
// names do not fit in a record.
#include "scan/recorded_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "scan/scan_fixture.h"
#include "support/whole_run.h"

namespace talypack {
namespace {

using dos::sim::SimulatedDos;

// A uses clause of 300 names over as many lines.
std::string ManyUnits() {
  std::string uses = "USES\r\n";
  for (int i = 0; i < 300; ++i) uses += "MU" + std::to_string(i) + ",\r\n";
  return uses + "LASTMANY;\r\n";
}

void LayOutTree(SimulatedDos& machine) {
  machine.AddFiles({
      {"MAIN.PAS",
       "USES BRACE, BRACED, PAREN, PARENED, CLAUSE, CLAUSED, LIST, LISTED,\r\n"
       "  FAULTY, GONE, DIRUNIT, MANY, TEXTS;\r\n{$I MAIN.INC}\r\n"},
      {"MAIN.INC", "USES LATE; { closed } (* closed *)\r\n"},
      {"BRACE.PAS", "USES B1;\r\n{ left open\r\n"},
      {"BRACED.PAS", "USES HIDDEN1;\r\n}USES SHOWN1;\r\nUSES B2;\r\n"},
      {"PAREN.PAS", "(* left open *) (*\r\n"},
      {"PARENED.PAS", "USES HIDDEN2;\r\n*)USES SHOWN2;\r\n"},
      {"CLAUSE.PAS", "USES C1,\r\n"},
      {"CLAUSED.PAS", "C2, C3;\r\nUSES C4;\r\n"},
      {"LIST.PAS", "{TALYPACK INCLUDE: L1.DOC,\r\n"},
      {"LISTED.PAS", "L2.DOC}\r\nUSES L3;\r\n"},
      {"FAULTY.PAS", "USES F1;\r\nUSES F2;\r\n"},
      {"MANY.PAS", ManyUnits()},
      {"TEXTS.PAS", "USES T1;\nUSES T2;\r" + std::string(300, 'x') +
                        "USES CUT;\rUSES T3;\r\x1AUSES AFTERZ;\r\n"},
      {"B1.PAS", "{$R B1MENUS}\r\n"},
      {"C4.PAS", "{$I C4.INC}\r\n{$L C4ASM}\r\n"},
      {"C4.INC", "USES DEEP;\r\n"},
      {"DEEP.PAS", "{TALYPACK INCLUDE: DEEP.DOC}\r\n"},
  });
  machine.FailReadAfter("FAULTY.PAS", 10);
  machine.AddDirectory("DIRUNIT.PAS");
  machine.SetParameters({"MAIN", "/L"});
}

// The whole run compares itself with a run whose workers scan ahead (see
// RunWholeTool): here on files whose scan the records must carry whole.
TEST(RecordedScan, AWholeRunTellsTheSameWithRecordsAsWithout) {
  SimulatedDos plain;
  LayOutTree(plain);
  EXPECT_EQ(dos::sim::RunWholeTool(plain), 0);
  EXPECT_TRUE(plain.Defects().empty()) << plain.Defects().front();
  // The linked files come from the records as from the scan, with the file
  // that names them.
  for (const char* hint :
       {"C4ASM.OBJ ({$L} in C4.PAS) is missing", "B1MENUS.RES ({$R} in B1.PAS) is missing"}) {
    EXPECT_NE(plain.ErrorBytes().find(hint), std::string::npos) << hint;
  }
  // The run saw what each case should show.
  const std::string& out = plain.ConsoleBytes();
  for (const char* line : {"PROCESSING: SHOWN1.PAS", "PROCESSING: SHOWN2.PAS", "PROCESSING: C3.PAS",
                           "L2.DOC not found.", "PROCESSING: MU299.PAS", "PROCESSING: T3.PAS",
                           "PROCESSING: DIRUNIT.PAS IOErr=5"}) {
    EXPECT_NE(out.find(line), std::string::npos) << line;
  }
  for (const char* hidden : {"HIDDEN1", "HIDDEN2", "AFTERZ", "CUT.PAS"}) {
    EXPECT_EQ(out.find(hidden), std::string::npos) << hidden;
  }
}

// A record replayed hands the list what the scan of the file found, in
// order, as the list stores it, with its kinds, its count and its flags at
// the end; names the list refuses are not recorded at all.
using RecordReplay = ScanFixture;

TEST_F(RecordReplay, AReplayGivesTheListWhatTheScanFound) {
  ScanRecord record;
  ASSERT_TRUE(
      ScanIntoRecord("USES A, B, CRT, DOS;\r\n{$L ASM}\r\n{TALYPACK INCLUDE: X.DOC, "
                     "README}\r\n{$R MENUS}\r\n{$I C.INC}\r\nUSES A;\r\n{ open",
                     record));
  list_.AddFile(ShortText("B"), false);  // listed before: stays where it is
  scan_.TotalLines = 65535;
  ReplayRecord(record, scan_, list_);
  EXPECT_EQ(ListedNames(),
            (std::vector<std::string>{"B.PAS", "A.PAS", "X.DOC", "README", "C.INC"}));
  EXPECT_TRUE(list_.Head->Next->Next->fExplicit);
  EXPECT_FALSE(list_.Tail->fExplicit);
  std::vector<std::string> linked;
  for (const LinkedFile* file = list_.LinkedHead; file != nullptr; file = file->Next) {
    linked.push_back((file->kind == LinkedKind::kObject ? "L " : "R ") + file->Name.Str());
  }
  EXPECT_EQ(linked, (std::vector<std::string>{"L ASM.OBJ", "R MENUS.RES"}));
  // Every name replayed is found again by the list's own lookup.
  for (const char* name : {"A.PAS", "B.PAS", "X.DOC", "README", "C.INC"}) {
    EXPECT_TRUE(list_.IsListed(ShortText(name))) << name;
  }
  EXPECT_EQ(scan_.TotalLines, 6) << "counted on, modulo 65536";
  EXPECT_TRUE(scan_.fInBrace);
  EXPECT_FALSE(FlagsClear(scan_));
  EXPECT_FALSE(ScanIntoRecord(ManyUnits(), record)) << "no room for 301 names";
}

}  // namespace
}  // namespace talypack
