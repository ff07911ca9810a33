// The dependency list: how a raw name becomes a stored one, which names are
// refused, the first addition winning, and the list's memory.
#include "scan/file_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/console.h"
#include "base/exit_codes.h"
#include "scan/scan_fixture.h"

namespace talypack {
namespace {

// Serves both as the arguments of one AddFile call and as the node expected from it. The defaulted
// comparison covers the flag as well as the name, so a later addition that changed only fExplicit
// would still fail a test.
struct Added {
  std::string name;
  bool fExplicit;
  bool operator==(const Added&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Added;
// otherwise failures print raw bytes.
void PrintTo(const Added& a, std::ostream* os) {
  *os << "\"" << a.name << "\"" << (a.fExplicit ? " explicit" : "");
}

constexpr bool T = true;
constexpr bool F = false;

// Follows Next from Head and never looks at Tail, so a stale Tail goes unnoticed here and needs
// checks of its own.
std::vector<Added> Listed(const FileList& list) {
  std::vector<Added> nodes;
  for (const FileNode* node = list.Head; node != nullptr; node = node->Next) {
    nodes.push_back({node->Name.Str(), node->fExplicit});
  }
  return nodes;
}

using FileListTest = ScanFixture;

TEST_F(FileListTest, NamesAreNormalisedRefusedOrKeptOnce) {
  // 3 + 87 = 90 characters, with a dot so that no .PAS is appended. Storing cuts it to 80; the
  // second name in that row differs only from character 81 on, so it counts as a duplicate and its
  // explicit flag is dropped.
  const std::string name90 = "A.B" + std::string(87, 'X');
  // The directory part is 70 letters plus the backslash, 71 in all. The cut to 67 takes the
  // backslash too, which is why the expected name runs straight on into U.PAS.
  const std::string longDir = std::string(70, 'D') + "\\U";
  struct Case {
    std::string label;
    std::vector<Added> added;
    std::vector<Added> listed;
  };
  // Duplicates are judged by the stored name, not the raw one: UTIL and UTIL.PAS meet as one
  // entry, while an explicit UTIL keeps its bare name and stands beside UTIL.PAS. Blanks go before
  // the standard units are compared, so " C R T " is refused as CRT.
  const Case cases[] = {
      {"blanks go", {{"MY UNIT", F}}, {{"MYUNIT.PAS", F}}},
      {"blanks only", {{"   ", F}, {"", F}, {"", T}}, {}},
      {"standard units",
       {{"DOS", F}, {"DOS", T}, {" C R T ", F}, {"SYSTEM", F}, {"PRINTER", T}, {"OVERLAY", F}},
       {}},
      {"standard unit files", {{"DOS.PAS", F}, {"DOS.TPU", T}}, {{"DOS.PAS", F}, {"DOS.TPU", T}}},
      {"explicit keeps a bare name", {{"README", T}}, {{"README", T}}},
      {"unit gets .PAS", {{"README", F}}, {{"README.PAS", F}}},
      {"same file twice", {{"UTIL", F}, {"UTIL.PAS", F}}, {{"UTIL.PAS", F}}},
      {"explicit bare then unit", {{"UTIL", T}, {"UTIL", F}}, {{"UTIL", T}, {"UTIL.PAS", F}}},
      {"explicit first wins", {{"UTIL.PAS", T}, {"UTIL", F}}, {{"UTIL.PAS", T}}},
      {"unit first wins", {{"UTIL", F}, {"UTIL.PAS", T}}, {{"UTIL.PAS", F}}},
      {"name part cut to 8", {{"LONGUNITNAME", F}}, {{"LONGUNIT.PAS", F}}},
      {"directories kept",
       {{"..\\LIB\\UTIL", F}, {"C:UTIL", F}},
       {{"..\\LIB\\UTIL.PAS", F}, {"C:UTIL.PAS", F}}},
      {"directory part cut to 67", {{longDir, F}}, {{std::string(67, 'D') + "U.PAS", F}}},
      {"lone dot is an extension", {{"UTIL.", F}}, {{"UTIL.", F}}},
      {"first dot starts the extension", {{"A.B.C", F}}, {{"A.B.C", F}}},
      {"dot in a directory", {{"DIR.X\\FOO", F}}, {{"DIR.X\\FOO.PAS", F}}},
      {"letter case counts", {{"util", F}, {"UTIL", F}}, {{"util.PAS", F}, {"UTIL.PAS", F}}},
      {"tabs stay", {{"A\tB", F}}, {{"A\tB.PAS", F}}},
      {"80 characters stored",
       {{name90, F}, {name90.substr(0, 80) + "other", T}},
       {{name90.substr(0, 80), F}}},
      {"order of first naming",
       {{"C", F}, {"A", F}, {"C", F}, {"B", T}},
       {{"C.PAS", F}, {"A.PAS", F}, {"B", T}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The rows share one list and reuse names such as UTIL; without this, an earlier row's entry
    // would swallow a later row's addition.
    list_.Release();
    for (const Added& a : c.added) list_.AddFile(ShortText(a.name), a.fExplicit);
    EXPECT_EQ(Listed(list_), c.listed);
    if (list_.Head != nullptr) {
      EXPECT_EQ(list_.Tail->Next, nullptr);
      EXPECT_EQ(list_.Tail->Name.Str(), c.listed.back().name);
    }
  }
}

TEST_F(FileListTest, HeadAndTailAndTheCursor) {
  FileNode marker;
  list_.Current = &marker;
  list_.AddFile(ShortText("A"), false);
  EXPECT_EQ(list_.Head, list_.Tail);
  list_.AddFile(ShortText("B"), false);
  EXPECT_EQ(list_.Head->Next, list_.Tail);
  EXPECT_EQ(list_.Tail->Name.Str(), "B.PAS");
  EXPECT_EQ(list_.Current, &marker) << "AddFile must not move the cursor";
  // The marker dies with this function while the list belongs to the fixture, so the cursor must
  // not be left pointing at it.
  list_.Current = nullptr;
}

// Enough names to grow the duplicate index several times: every name stays
// found, in its place.
TEST_F(FileListTest, ThousandsOfNamesStayInOrderAndUnique) {
  constexpr int kCount = 20000;
  auto nameOf = [](int i) { return "U" + std::to_string(i); };
  for (int round = 0; round < 2; ++round) {
    // The second round names the same files again, now as explicit ones.
    for (int i = 0; i < kCount; ++i) {
      // U7 in the first round and U7.PAS in the second both store as U7.PAS; the flag staying
      // false shows that the second naming changed nothing.
      list_.AddFile(ShortText(round == 0 ? nameOf(i) : nameOf(i) + ".PAS"), round == 1);
    }
  }
  std::vector<Added> listed = Listed(list_);
  ASSERT_EQ(listed.size(), static_cast<std::size_t>(kCount));
  for (int i = 0; i < kCount; ++i) {
    ASSERT_EQ(listed[static_cast<std::size_t>(i)], (Added{nameOf(i) + ".PAS", false}));
  }
}

TEST_F(FileListTest, ReleaseGivesEveryBlockBack) {
  for (int i = 0; i < 5000; ++i) list_.AddFile(ShortText("F" + std::to_string(i) + ".INC"), false);
  EXPECT_GT(machine_.BlockBytes(), 5000 * sizeof(FileNode));
  list_.Release();
  // The count covers the whole machine, so zero means the index was given back along with the
  // nodes.
  EXPECT_EQ(machine_.BlockBytes(), 0u);
  EXPECT_EQ(list_.Head, nullptr);
  list_.AddFile(ShortText("AGAIN"), false);  // the list works again afterwards
  EXPECT_EQ(Listed(list_), (std::vector<Added>{{"AGAIN.PAS", false}}));
}

TEST_F(FileListTest, NoMemoryForANodeEndsTheRunWith203) {
  machine_.SetMemoryBudget(256 * 1024);
  // Goes up only after AddFile returns, so at the end it equals the number of completed additions.
  int added = 0;
  int code = machine_.RunToEnd([&] {
    // Left without a line end on purpose: the closing message must start a line of its own, which
    // the two separate console lines below confirm.
    WriteText(context_, "PROCESSING: MAIN.PAS");
    for (;; ++added) list_.AddFile(ShortText("N" + std::to_string(added)), false);
  });
  EXPECT_EQ(code, kExitOutOfMemory);
  EXPECT_GT(added, 100);
  EXPECT_LE(machine_.PeakBlockBytes(), 256u * 1024u);
  std::vector<std::string> lines = machine_.ConsoleLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "PROCESSING: MAIN.PAS");
  EXPECT_EQ(lines[1].rfind("TALYPACK: ", 0), 0u) << lines[1];
  EXPECT_EQ(machine_.ConsoleBytes().substr(machine_.ConsoleBytes().size() - 2), "\r\n");
  // Every node made before the end is still listed, in order.
  std::vector<Added> listed = Listed(list_);
  ASSERT_EQ(listed.size(), static_cast<std::size_t>(added));
  EXPECT_EQ(listed.back().name, "N" + std::to_string(added - 1) + ".PAS");
}

// Short of memory, the index stops growing, and goes once it is full: every
// name is still found, whatever memory is left when it is named again.
TEST(FileListMemory, ShortOfMemoryEveryNameIsStillFoundOnce) {
  for (std::size_t budget : {40u * 1024, 72u * 1024, 100u * 1024, 200u * 1024, 400u * 1024}) {
    SCOPED_TRACE(budget);
    dos::sim::SimulatedDos machine;
    Context context{machine};
    FileList list{context};
    machine.SetMemoryBudget(budget);
    int added = 0;
    int code = machine.RunToEnd([&] {
      WriteText(context, "PROCESSING: MAIN.PAS");
      for (;; ++added) {
        // Each new name, then one named before, once more.
        list.AddFile(ShortText("N" + std::to_string(added)), false);
        // With added at 7 this repeats N3; at 0 it repeats the name just stored.
        list.AddFile(ShortText("N" + std::to_string(added / 2)), false);
      }
    });
    EXPECT_EQ(code, kExitOutOfMemory);
    std::vector<Added> listed = Listed(list);
    // Also shows that a repeat never ends the run: had the second call run out of memory, the new
    // name would be listed but not yet counted, making the list one longer than added.
    ASSERT_EQ(listed.size(), static_cast<std::size_t>(added));
    for (int i = 0; i < added; ++i) {
      ASSERT_EQ(listed[static_cast<std::size_t>(i)].name, "N" + std::to_string(i) + ".PAS");
    }
    list.Release();
  }
}

}  // namespace
}  // namespace talypack
