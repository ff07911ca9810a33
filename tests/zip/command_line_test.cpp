/*
 * Checks how talyzip turns its arguments into settings, a memory limit into a budget and a worker
 * count, and names on disk or typed by the user into archive entry names. Each test walks a table
 * of inputs and expected results, and labels a failure with the row's input. The tests share no
 * state, so a new rule usually needs just another row.
 */
#include "zip/command_line.h"

#include <gtest/gtest.h>

#include "zip/entry_names.h"
#include "zip/name_encoding.h"

namespace talyzip {
namespace {

// The first word that is neither an option nor an @ list names the archive; later ones are files,
// wherever options stand between them. So -u arc.zip a.pas -e0 b.pas updates arc.zip at the stored
// level with a.pas and b.pas.
TEST(TalyzipCommandLine, OptionsAnywhereAndCombined) {
  struct Case {
    std::vector<std::string> args;
    Action action;
    int level;
    bool fPaths, fRecurse;
    std::string zipName;
    std::vector<std::string> lists, names;
  };
  // The letter after e belongs to it: -uef is update at the fast level, whereas f by itself is the
  // freshen action. Repeating an action, as in -d -d, is accepted, and option letters may be in
  // either case.
  const Case cases[] = {
      // The archive's name as typed; the host decides its letter case.
      {{"calc", "@TALYPACK.DAT"},
       Action::kAdd,
       kLevelNormal,
       false,
       false,
       "calc.ZIP",
       {"TALYPACK.DAT"},
       {}},
      // talypack passes its user's parameters after the list file
      {{"CALC", "@TALYPACK.DAT", "-ex"},
       Action::kAdd,
       kLevelMaximum,
       false,
       false,
       "CALC.ZIP",
       {"TALYPACK.DAT"},
       {}},
      {{"-u", "arc.zip", "a.pas", "-e0", "b.pas"},
       Action::kUpdate,
       kLevelStored,
       false,
       false,
       "arc.zip",
       {},
       {"a.pas", "b.pas"}},
      {{"-rp", "SRC", "*.PAS"}, Action::kAdd, kLevelNormal, true, true, "SRC.ZIP", {}, {"*.PAS"}},
      {{"-uef", "X"}, Action::kUpdate, kLevelFast, false, false, "X.ZIP", {}, {}},
      {{"X", "-f", "-es"}, Action::kFreshen, kLevelSuperFast, false, false, "X.ZIP", {}, {}},
      {{"-d", "-d", "X", "*.BAK"},
       Action::kDelete,
       kLevelNormal,
       false,
       false,
       "X.ZIP",
       {},
       {"*.BAK"}},
      {{"-v", "X.ARC"}, Action::kView, kLevelNormal, false, false, "X.ARC", {}, {}},
      {{"-EX", "-A", "X"}, Action::kAdd, kLevelMaximum, false, false, "X.ZIP", {}, {}},
      {{"X", "-en", "@A", "@B"}, Action::kAdd, kLevelNormal, false, false, "X.ZIP", {"A", "B"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const ParseResult result = ParseCommandLine(c.args);
    // The settings are compared only after a successful parse; a refused row ends the test here
    // with the parser's message.
    ASSERT_TRUE(result.fOk) << result.error;
    EXPECT_EQ(result.settings.action, c.action);
    EXPECT_EQ(result.settings.level, c.level);
    EXPECT_EQ(result.settings.fPaths, c.fPaths);
    EXPECT_EQ(result.settings.fRecurse, c.fRecurse);
    EXPECT_EQ(result.settings.zipName, c.zipName);
    EXPECT_EQ(result.settings.listFiles, c.lists);
    EXPECT_EQ(result.settings.names, c.names);
  }
}

// The rows cover unknown letters and levels, e without a level, a lone dash, two different actions
// whether apart or combined, a missing archive name and an @ without a file name. In -rq the valid
// r does not save the group.
TEST(TalyzipCommandLine, RefusesWhatItDoesNotKnow) {
  const std::vector<std::string> refused[] = {
      {"-x", "X"},  {"X", "-ez"}, {"X", "-e"}, {"-"},      {"-a", "-d", "X"},
      {"-uf", "X"}, {"-ex"},      {},          {"X", "@"}, {"X", "-rq"},
  };
  for (const auto& args : refused) {
    SCOPED_TRACE(testing::PrintToString(args));
    const ParseResult result = ParseCommandLine(args);
    EXPECT_FALSE(result.fOk);
    EXPECT_FALSE(result.error.empty());
  }
}

// Only a dot after the last separator counts, so the one in OUT.D does not stop CALC from getting
// its extension. A trailing dot counts as an extension, which leaves "CALC." as it is.
TEST(TalyzipCommandLine, ZipExtensionOnlyWhenTheLastPartHasNone) {
  const std::pair<const char*, const char*> cases[] = {
      {"CALC", "CALC.ZIP"},
      {"CALC.ZIP", "CALC.ZIP"},
      {"CALC.", "CALC."},
      {"OUT.D\\CALC", "OUT.D\\CALC.ZIP"},
      {"out.d/calc", "out.d/calc.ZIP"},
      {"C:CALC", "C:CALC.ZIP"},
      {"A.B.C", "A.B.C"},
  };
  for (const auto& [name, expected] : cases) {
    EXPECT_EQ(WithZipExtension(name), expected) << name;
  }
}

TEST(TalyzipCommandLine, BudgetAndWorkersFitTheMemoryLimit) {
  constexpr std::uint64_t kMiB = 1 << 20;
  struct Case {
    std::uint64_t limit;
    std::uint64_t budget;
    unsigned workers;
  };
  // The rows agree with a quarter of the limit for each value, the budget being capped at 64 MiB.
  // With 96 MiB the quarter is 24 MiB, which holds two workers of 9 MiB; with 32 MiB it is 8 MiB,
  // too little for one, yet one remains.
  const Case cases[] = {
      {UINT64_MAX, 64 * kMiB, kAnyNumberOfWorkers},
      {1024 * kMiB, 64 * kMiB, 28},
      {96 * kMiB, 24 * kMiB, 2},
      {32 * kMiB, 8 * kMiB, 1},
      {2 * kMiB, 1 * kMiB, 1},  // never below a MiB and one worker
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    EXPECT_EQ(BudgetWithin(kDefaultMemoryBudget, c.limit), c.budget);
    EXPECT_EQ(WorkersWithin(c.limit, 9 * kMiB), c.workers);
  }
}

// With paths, drives and leading slashes go, backslashes become slashes, and each ".." takes away
// the folder before it, or just vanishes when none is left, so no entry name climbs out of the
// target folder. For a/b/../../c/./d/../e.pas, a and b cancel out, then d, leaving c/e.pas. A name
// with nothing left gives an empty string in both modes.
TEST(TalyzipEntryNames, NamesOnDiskWithAndWithoutPaths) {
  struct Case {
    const char* namesOnDisk;
    const char* withoutPaths;
    const char* withPaths;
  };
  const Case cases[] = {
      {"calc.pas", "calc.pas", "calc.pas"},
      {"src/Util.Pas", "Util.Pas", "src/Util.Pas"},
      {"SRC\\LIB\\A.INC", "A.INC", "SRC/LIB/A.INC"},
      {"C:\\Work\\main.pas", "main.pas", "Work/main.pas"},
      {"D:lib\\x.pas", "x.pas", "lib/x.pas"},
      {"../../etc/passwd", "passwd", "etc/passwd"},
      {"./a/./b.pas", "b.pas", "a/b.pas"},
      {"/abs//dir/f.pas", "f.pas", "abs/dir/f.pas"},
      {"sub/../x.inc", "x.inc", "x.inc"},
      {"a/b/../../c/./d/../e.pas", "e.pas", "c/e.pas"},
      {"sub/../../up.pas", "up.pas", "up.pas"},
      {"a/../..", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EntryName(c.namesOnDisk, false), c.withoutPaths) << c.namesOnDisk;
    EXPECT_EQ(EntryName(c.namesOnDisk, true), c.withPaths) << c.namesOnDisk;
  }
}

// The choice is made for the whole name: one broken sequence sends its bytes to the code page. In
// the cut-short row, E2 becomes CE 93 and 82 becomes C3 A9, while the ASCII rest stays.
TEST(TalyzipEntryNames, NamesReadAsUtf8OrAsTheDosCodePage) {
  struct Case {
    const char* name;
    const char* asRead;
  };
  const Case cases[] = {
      {"plain.txt", "plain.txt"},
      {"\xC3\xA9t\xC3\xA9.txt", "\xC3\xA9t\xC3\xA9.txt"},  // UTF-8 stays
      {"\x82t\x82.txt", "\xC3\xA9t\xC3\xA9.txt"},          // 437's é
      {"\xC3", "\xE2\x94\x9C"},                            // a lead byte alone is 437's ├
      {"\xE2\x82.txt", "\xCE\x93\xC3\xA9.txt"},            // a sequence cut short
      {"\xDB\xB0", "\xDB\xB0"},  // 437's blocks, but UTF-8's ۰: taken as UTF-8
  };
  for (const Case& c : cases) EXPECT_EQ(NameAsRead(c.name), c.asRead) << c.name;
}

// Letter case is ignored, and a pattern's drive and backslashes are treated as in entry names. A
// plain name must match the folder too, but *.BAK also reaches into SRC. A question mark stands
// for exactly one character, and text left over after the pattern, as in OLD.BAKX, prevents a
// match.
TEST(TalyzipEntryNames, NamesSelectEntriesByTheWholeName) {
  struct Case {
    const char* pattern;
    const char* entry;
    bool selected;
  };
  const Case cases[] = {
      {"CALC.PAS", "CALC.PAS", true},
      {"calc.pas", "CALC.PAS", true},
      {"CALC.PAS", "SRC/CALC.PAS", false},
      {"SRC\\CALC.PAS", "SRC/CALC.PAS", true},
      {"*.BAK", "OLD.BAK", true},
      {"*.BAK", "SRC/OLD.BAK", true},
      {"*.BAK", "OLD.BAKX", false},
      {"P*", "PARSER.PAS", true},
      {"?.PAS", "A.PAS", true},
      {"?.PAS", "AB.PAS", false},
      {"C:\\SRC\\*.PAS", "SRC/A.PAS", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SelectsEntry(c.pattern, c.entry), c.selected) << c.pattern << " " << c.entry;
  }
}

}  // namespace
}  // namespace talyzip
