// The hints' own rules, in whole runs on the simulated machine: how deep and
// how far the search below the current directory goes, which folder it
// names for a name with a directory part, explicit names, and long special
// include lines. The fixture of every case at once runs through the built
// binary (tests/e2e/build_hints_test.cpp).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pack/tree_search.h"
#include "support/simulated_dos.h"
#include "support/whole_run.h"

namespace talypack {
namespace {

using testing::ElementsAreArray;

struct Case {
  const char* label;
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<std::string> hints;
};

// Lays the row's files out on a new machine, runs the whole tool there and returns its error
// lines. A missing file is no failure of the run: the exit code must be 0 in each row, also where
// the hints count files as not found.
std::vector<std::string> HintsOf(const Case& c) {
  dos::sim::SimulatedDos machine;
  // One level below the root, so that the search has a parent to look in: C:\LIB is told as
  // ..\LIB.
  machine.SetCurrentDirectory('C', "WORK");
  for (const auto& [name, bytes] : c.files) machine.AddFile(name, bytes);
  // With /L no archiver is started, so the machine needs no PKZIP.EXE.
  machine.SetCommandTail("MAIN /L");
  EXPECT_EQ(dos::sim::RunWholeTool(machine), 0);
  return machine.ErrorLines();
}

// The last hint counts the main source as well: MAIN.PAS with DEEP and DEEPER makes 3 listed, of
// which only MAIN.PAS is found. DEEPER.PAS, four folders down, gets no line of its own and shows
// in the counts alone.
TEST(BuildHintsRules, WhereAMissingFileLiesAndTheFolderToName) {
  // The hints name the folder which, put before the name as written, gives the file's path: SRC
  // and INC\DEFS.INC give SRC\INC\DEFS.INC. No folder does that for SUB\X.INC and ELSE\X.INC, so
  // that hint names none. Z\UTIL.PAS, one folder down, goes before X\Y\UTIL.PAS, two down, and the
  // parent's ..\LIB comes last. In the row of explicit names, *.TXT matches nothing: it counts as
  // not found but gets no line.
  const Case cases[] = {
      {"three folders deep is found, four is not",
       {{"MAIN.PAS", "USES DEEP, DEEPER;\r\n"},
        {"A\\B\\C\\DEEP.PAS", ""},
        {"A\\B\\C\\D\\DEEPER.PAS", ""}},
       {"talypack: DEEP.PAS not found, but A\\B\\C\\DEEP.PAS is on disk: "
        "name A\\B\\C in TALYPACK_DIRS",
        "talypack: TALYPACK_DIRS=A\\B\\C would find them",
        "talypack: 3 files listed, 1 found, 2 not found; 0 object and resource files not in the "
        "list"}},
      {"the nearest first, also in the parent's folders, and the others told",
       {{"MAIN.PAS", "USES UTIL;\r\n"},
        {"X\\Y\\UTIL.PAS", ""},
        {"Z\\UTIL.PAS", ""},
        {"C:\\LIB\\UTIL.PAS", ""}},
       {"talypack: UTIL.PAS not found, but Z\\UTIL.PAS is on disk: name Z in TALYPACK_DIRS (also "
        "in X\\Y, ..\\LIB)",
        "talypack: TALYPACK_DIRS=Z would find them",
        "talypack: 2 files listed, 1 found, 1 not found; 0 object and resource files not in the "
        "list"}},
      {"a directory part is kept: the folder to name is the one that ends in it",
       {{"MAIN.PAS", "{$I INC\\DEFS.INC}\r\n{$I SUB\\X.INC}\r\n"},
        {"OTHER\\DEFS.INC", ""},
        {"SRC\\INC\\DEFS.INC", ""},
        {"ELSE\\X.INC", ""}},
       {"talypack: INC\\DEFS.INC not found, but SRC\\INC\\DEFS.INC is on disk: "
        "name SRC in TALYPACK_DIRS (also in OTHER)",
        "talypack: SUB\\X.INC not found, but ELSE\\X.INC is on disk",
        "talypack: TALYPACK_DIRS=SRC would find them",
        "talypack: 3 files listed, 1 found, 2 not found; 0 object and resource files not in the "
        "list"}},
      {"a rooted name in the current directory names it as \".\"",
       {{"MAIN.PAS", "{$I \\TP\\DEFS.INC}\r\n"}, {"DEFS.INC", ""}},
       {"talypack: \\TP\\DEFS.INC not found, but DEFS.INC is on disk: name . in TALYPACK_DIRS",
        "talypack: TALYPACK_DIRS=. would find them",
        "talypack: \\TP\\DEFS.INC is archived as DEFS.INC, but the compiler opens it in \\TP: "
        "where the archive is built, make \\TP, SUBST a drive for it, or change the include to "
        "name DEFS.INC alone",
        "talypack: 2 files listed, 1 found, 1 not found; 0 object and resource files not in the "
        "list"}},
      {"an explicit name is never searched: only where it lies",
       {{"MAIN.PAS", "{TALLYPACK INCLUDE: README.DOC,*.TXT}\r\n"}, {"DOC\\README.DOC", ""}},
       {"talypack: README.DOC not found, but DOC\\README.DOC is on disk",
        "talypack: 3 files listed, 1 found, 2 not found; 0 object and resource files not in the "
        "list"}},
      {"each entry is told, also where a folder told before finds it",
       {{"MAIN.PAS", "USES A, B;\r\n"}, {"Z\\A.PAS", ""}, {"Z\\B.PAS", ""}},
       {"talypack: A.PAS not found, but Z\\A.PAS is on disk: name Z in TALYPACK_DIRS",
        "talypack: B.PAS not found, but Z\\B.PAS is on disk: name Z in TALYPACK_DIRS",
        "talypack: TALYPACK_DIRS=Z would find them",
        "talypack: 3 files listed, 1 found, 2 not found; 0 object and resource files not in the "
        "list"}},
      {"folders whose names begin with a dot are passed over",
       {{"MAIN.PAS", "USES UTIL;\r\n"}, {".GIT\\UTIL.PAS", ""}},
       {"talypack: 2 files listed, 1 found, 1 not found; 0 object and resource files not in the "
        "list"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_THAT(HintsOf(c), ElementsAreArray(c.hints));
  }
}

// UTIL.PAS links two object files, and names both without their extension. OBJ\*.OBJ brings
// OBJ\SLOW.OBJ into the list but does not reach ASM, so only ASM\FAST.OBJ is told.
TEST(BuildHintsRules, LinkedFilesInTheListAreNotTold) {
  Case c = {
      "named by a listed file, with a directory part; a wildcard takes in its own folder only",
      {{"MAIN.PAS", "USES UTIL;\r\n{TALLYPACK INCLUDE: OBJ\\*.OBJ}\r\n"},
       {"UTIL.PAS", "{$L ASM\\FAST}\r\n{$L OBJ\\SLOW}\r\n"},
       {"ASM\\FAST.OBJ", ""},
       {"OBJ\\SLOW.OBJ", ""}},
      {"talypack: ASM\\FAST.OBJ ({$L} in UTIL.PAS) is on disk but not in the list",
       "talypack: add them with {TALLYPACK INCLUDE: ASM\\FAST.OBJ}",
       "talypack: 3 files listed, 3 found, 0 not found; 1 object and resource files not in "
       "the list"}};
  EXPECT_THAT(HintsOf(c), ElementsAreArray(c.hints));
}

// Each special include comment told fits a source line with room to spare;
// together they name every file, in order.
TEST(BuildHintsRules, AnIncludeForManyFilesIsSplitToFitASourceLine) {
  // The row's own hints stay empty, because the lines are checked one by one below.
  Case c = {"many", {{"MAIN.PAS", ""}}, {}};
  std::string names;
  // Ten names of 11 characters and fourteen of 12, with 23 commas between them, make 301
  // characters.
  for (int i = 0; i < 24; ++i) {
    std::string name = "OBJECT" + std::to_string(i) + ".OBJ";
    // The main source grows by one link directive for each file, so the order of the directives is
    // the order expected in the hints.
    c.files[0].second += "{$L " + name + "}\r\n";
    c.files.push_back({name, ""});
    names += (names.empty() ? "" : ",") + name;
  }
  std::vector<std::string> joined;
  std::string together;
  for (const std::string& line : HintsOf(c)) {
    constexpr std::string_view kAdd = "talypack: add them with {TALLYPACK INCLUDE: ";
    // The lines about single files and the closing counts are passed over.
    if (!line.starts_with(kAdd)) continue;
    joined.push_back(line);
    // The 20 is the length of "{TALLYPACK INCLUDE: ", which kAdd holds at its end. The sum is thus
    // the length of the comment alone, from brace to brace, without the words before it.
    EXPECT_LE(line.size() - kAdd.size() + 20, 200u);
    // The step below cuts off the last character as the closing brace, so the test must stop here
    // if it is another one.
    ASSERT_EQ(line.back(), '}');
    // The comma between the last name of one comment and the first of the next is in neither, so
    // it is put back here.
    together +=
        (together.empty() ? "" : ",") + line.substr(kAdd.size(), line.size() - kAdd.size() - 1);
  }
  // At most 179 characters of names fit beside the 20 and the closing brace, so 301 need a second
  // comment.
  EXPECT_EQ(joined.size(), 2u);
  // A name lost, told twice or out of order would show here.
  EXPECT_EQ(together, names);
}

// The search reads no more than its budget of entries below each of the
// current directory, its parent and its grandparent, and says so: a current
// directory cut short still leaves the parent's folders searched.
TEST(BuildHintsRules, TheSearchStopsAtItsBudget) {
  dos::sim::SimulatedDos machine;
  machine.SetCurrentDirectory('C', "WORK");
  machine.AddFile("MAIN.PAS", "USES UTIL;\r\n");
  // BIG alone uses up the budget of the current directory, so UTIL.PAS in ZZZ must stay unseen.
  for (std::size_t i = 0; i < TreeSearch::kEntryBudget; ++i) {
    machine.AddFile("BIG\\F" + std::to_string(i), "");
  }
  machine.AddFile("ZZZ\\UTIL.PAS", "");
  // The same name below the parent, which has a budget of its own.
  machine.AddFile("C:\\LIB\\UTIL.PAS", "");
  machine.SetCommandTail("MAIN /L");
  EXPECT_EQ(dos::sim::RunWholeTool(machine), 0);
  // The notice that the search stopped comes after the folders to name and before the counts. Its
  // 20000 is written out, so a change of kEntryBudget needs a change here too.
  EXPECT_THAT(machine.ErrorLines(),
              ElementsAreArray({"talypack: UTIL.PAS not found, but ..\\LIB\\UTIL.PAS is on disk: "
                                "name ..\\LIB in TALYPACK_DIRS",
                                "talypack: TALYPACK_DIRS=..\\LIB would find them",
                                "talypack: the search below this directory stopped after 20000 "
                                "entries",
                                "talypack: 2 files listed, 1 found, 1 not found; 0 object and "
                                "resource files not in the list"}));
}

}  // namespace
}  // namespace talypack
