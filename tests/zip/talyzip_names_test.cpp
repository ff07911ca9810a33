// talyzip's names and endings: entries that differ only in case, names
// resolved as typed, many names at once, the exit codes and messages.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "zip/entry_names.h"
#include "zip/exit_codes.h"
#include "zip/talyzip_fixture.h"

namespace zip_tests {
namespace {

TEST_F(Talyzip, OfEntriesThatDifferOnlyInCaseTheExactNameIsReplacedElseTheFirst) {
  // Info-ZIP zip keeps names as they are on disk; B.TXT is named as
  // talyzip once named every entry, in upper case.
  WriteAt("lower/a.txt", "lower one", t0);
  WriteAt("lower/A.TXT", "upper one", t0);
  WriteAt("lower/B.TXT", "b one", t0);
  ASSERT_EQ(Shell("cd '" + Path("lower") + "' && zip -q ../X.ZIP a.txt A.TXT B.TXT").exitCode, 0);
  WriteAt("a.txt", "new a", t0 + 60);
  WriteAt("b.txt", "new b", t0 + 60);

  const e2e::RunResult run = Run({"X", "a.txt", "b.txt"});
  ASSERT_EQ(run.exitCode, 0) << run.out;
  EXPECT_EQ(run.out,
            "updating: a.txt (stored 0%)\n"
            "updating: b.txt in place of B.TXT (stored 0%)\n"
            "X.ZIP: 0 added, 2 replaced, 0 unchanged; 3 entries\n");
  EXPECT_EQ(EntryNames(Path("X.ZIP")), (std::set<std::string>{"a.txt", "A.TXT", "b.txt"}));
  EXPECT_EQ(EntryBytes(Path("X.ZIP"), "a.txt"), "new a");
  EXPECT_EQ(EntryBytes(Path("X.ZIP"), "A.TXT"), "upper one");
  EXPECT_EQ(EntryBytes(Path("X.ZIP"), "b.txt"), "new b");
  ExpectTestsClean("X.ZIP");
}

TEST_F(Talyzip, ANameFindsTheFileOfExactlyItsCaseFirstAndMessagesNameThePathOnDisk) {
  WriteAt("Data/notes.txt", "upper directory", t0);
  WriteAt("data/notes.txt", "lower directory", t0);
  tree.MakeDirectory("data/Deep");
  const e2e::RunResult run = RunWithMessages({"-p", "X", "data/notes.txt", "data\\deep"});
  EXPECT_EQ(run.exitCode, talyzip::kFilesNotFound) << run.out;
  EXPECT_EQ(EntryBytes(Path("X.ZIP"), "data/notes.txt"), "lower directory");
  EXPECT_NE(run.out.find("talyzip: warning: data/Deep is a directory (-r stores its files)\n"),
            std::string::npos)
      << run.out;

  // Recursing, each directory is entered by its own name, and its files
  // are stored under it; without paths the second file for the same entry
  // is named as it is on disk.
  const e2e::RunResult recursive = RunWithMessages({"-rp", "Y", "*.txt"});
  EXPECT_EQ(recursive.exitCode, 0) << recursive.out;
  EXPECT_EQ(EntryBytes(Path("Y.ZIP"), "Data/notes.txt"), "upper directory");
  EXPECT_EQ(EntryBytes(Path("Y.ZIP"), "data/notes.txt"), "lower directory");
  const e2e::RunResult flat = RunWithMessages({"-r", "Z", "*.txt"});
  EXPECT_EQ(flat.exitCode, talyzip::kFilesNotFound) << flat.out;
  EXPECT_EQ(EntryBytes(Path("Z.ZIP"), "notes.txt"), "upper directory");
  EXPECT_NE(flat.out.find("talyzip: warning: data/notes.txt not stored: notes.txt is "
                          "already taken by another file\n"),
            std::string::npos)
      << flat.out;
  // Said once, after the warnings, however many files it kept out.
  const std::string hint =
      "talyzip: files of one name in different folders were left out: -p keeps the folders\n";
  EXPECT_EQ(flat.out.find(hint), flat.out.rfind(hint)) << flat.out;
  EXPECT_NE(flat.out.find(hint), std::string::npos) << flat.out;
  EXPECT_EQ(recursive.out.find(hint), std::string::npos) << recursive.out;
  for (const char* zip : {"X.ZIP", "Y.ZIP", "Z.ZIP"}) ExpectTestsClean(zip);
}

// Readers take a name that is not UTF-8 as code page 437, so "\x82.txt" is
// "\xC3\xA9.txt" (é) to them: the second of the two is left out, whichever
// comes first, and the rest of the archive is written.
TEST_F(Talyzip, NamesThatReadAlikeAreOneEntryWhateverTheirBytes) {
  const std::string utf8 = "\xC3\xA9.txt", dos = "\x82.txt";
  WriteAt(utf8, "utf-8", t0);
  WriteAt(dos, "cp437", t0);
  WriteAt("other.txt", "other", t0);
  struct Case {
    std::vector<std::string> args;
    std::string stored, warning;
  };
  const Case cases[] = {
      {{"A", utf8, dos, "other.txt"},
       "utf-8",
       "talyzip: warning: " + dos + " not stored: " + dos + " reads as " + utf8 +
           ", which is already taken by another file\n"},
      {{"B", dos, utf8, "other.txt"},
       "cp437",
       "talyzip: warning: " + utf8 + " not stored: " + utf8 +
           " is already taken by another file\n"},
      {{"-r", "C", "*.txt"},
       "cp437",  // in byte order: \x82 first
       "talyzip: warning: " + utf8 + " not stored: " + utf8 +
           " is already taken by another file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[c.args[0] == "-r" ? 1 : 0]);
    const std::string zip = c.args[c.args[0] == "-r" ? 1 : 0] + ".ZIP";
    const e2e::RunResult run = RunWithMessages(c.args);
    EXPECT_EQ(run.exitCode, talyzip::kFilesNotFound) << run.out;
    EXPECT_NE(run.out.find(c.warning), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("-p keeps the folders"), std::string::npos) << run.out;
    ASSERT_EQ(EntryNames(Path(zip)).size(), 2u);
    EXPECT_EQ(EntryBytes(Path(zip), "other.txt"), "other");
    ExpectTestsClean(zip);
    const CommandResult unpacked = Shell("unzip -p '" + Path(zip) + "' '[!o]*'");
    EXPECT_EQ(unpacked.out, c.stored);
  }
}

// Names typed in any letter case store the names on disk, directories
// included, so that the unpacked tree is the packed one.
TEST_F(Talyzip, AnUnpackedArchiveHasTheNamesOnDisk) {
  const std::vector<std::string> files = {"main.pas", "README.TXT", "src/Util.Pas",
                                          "src/common.pas", "Lib/Tools/Parse.INC"};
  for (const std::string& file : files) WriteAt(file, file, t0);
  const e2e::RunResult run = Run({"-p", "X", "MAIN.PAS", "README.TXT", "SRC\\UTIL.PAS",
                                  "src/COMMON.pas", "lib\\tools\\*.inc"});
  ASSERT_EQ(run.exitCode, 0) << run.out;
  EXPECT_NE(run.out.find("  adding: src/Util.Pas (stored 0%)\n"), std::string::npos) << run.out;
  ExpectTestsClean("X.ZIP");
  const e2e::TempTree unpacked;
  const CommandResult unzip =
      Shell("unzip -q '" + Path("X.ZIP") + "' -d '" + unpacked.Path() + "'");
  ASSERT_EQ(unzip.exitCode, 0) << unzip.out;
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(unpacked.Path())) {
    if (entry.is_regular_file()) {
      names.insert(std::filesystem::relative(entry.path(), unpacked.Path()).string());
    }
  }
  EXPECT_EQ(names, std::set<std::string>(files.begin(), files.end()));
  for (const std::string& file : files) {
    EXPECT_EQ(FileBytes(unpacked.PathOf(file)), file) << file;
  }
}

TEST_F(Talyzip, ManyNamesSelectExactlyTheirEntries) {
  std::string list;
  for (int i = 0; i < 2000; ++i) {
    const std::string name = "f" + std::to_string(i) + (i % 10 == 0 ? ".bak" : ".pas");
    WriteAt("many/" + name, name, t0);
    list += name + "\n";
  }
  tree.Write("many/all.lst", list);
  ASSERT_EQ(RunTalyzip(Path("many"), {"-e0", "M", "@all.lst"}).exitCode, 0);

  const e2e::RunResult update = RunTalyzip(Path("many"), {"-u", "M", "@all.lst"});
  ASSERT_EQ(update.exitCode, 0) << update.out;
  EXPECT_EQ(update.out, "M.ZIP: 0 added, 0 replaced, 2000 unchanged; 2000 entries\n");

  // Every odd file by its name in another case, and the backups by a wildcard.
  std::string odd;
  for (int i = 1; i < 2000; i += 2) odd += "F" + std::to_string(i) + ".Pas\n";
  tree.Write("many/odd.lst", odd);
  const e2e::RunResult removal = RunTalyzip(Path("many"), {"-d", "M", "@odd.lst", "*.BAK"});
  ASSERT_EQ(removal.exitCode, 0) << removal.out;
  std::set<std::string> left;
  for (int i = 0; i < 2000; i += 2) {
    if (i % 10 != 0) left.insert("f" + std::to_string(i) + ".pas");
  }
  EXPECT_EQ(EntryNames(Path("many/M.ZIP")), left);
  EXPECT_NE(removal.out.find("M.ZIP: 1200 deleted; 800 entries\n"), std::string::npos);
  ExpectTestsClean("many/M.ZIP");
}

TEST_F(Talyzip, EndingsAreTheDocumentedOnes) {
  WriteAt("z.txt", "z", t0);
  ASSERT_EQ(Run({"X", "z.txt"}).exitCode, 0);

  // A name of -v that selects nothing is warned about, also beside one that does.
  const e2e::RunResult view = RunWithMessages({"-v", "X", "z.txt", "nomatch"});
  EXPECT_EQ(view.exitCode, talyzip::kFilesNotFound) << view.out;
  EXPECT_NE(view.out.find("talyzip: warning: no entry nomatch in X.ZIP\n"), std::string::npos)
      << view.out;
  EXPECT_NE(view.out.find("  z.txt\n"), std::string::npos) << view.out;

  // Standard output that cannot be written: the archive is still written,
  // and the ending tells of the console.
  WriteAt("y.txt", "y", t0);
  e2e::RunOptions options;
  options.program = TALYZIP_BINARY;
  options.cwd = tree.Path();
  options.args = {"X", "y.txt"};
  options.fStdoutToDevFull = true;
  EXPECT_EQ(e2e::RunProgram(options).exitCode, talyzip::kOutputFailed);
  EXPECT_EQ(EntryNames(Path("X.ZIP")), (std::set<std::string>{"z.txt", "y.txt"}));
  ExpectTestsClean("X.ZIP");

  // Nothing to store in a new archive: said so, and no archive.
  tree.MakeDirectory("empty");
  const e2e::RunResult nothing = RunWithMessages({"-r", "NEW", "empty"});
  EXPECT_EQ(nothing.exitCode, talyzip::kNothingToDo) << nothing.out;
  EXPECT_NE(nothing.out.find("talyzip: nothing to store; NEW.ZIP was not written\n"),
            std::string::npos)
      << nothing.out;
  EXPECT_FALSE(tree.Exists("NEW.ZIP"));
}

TEST_F(Talyzip, SmallThingsOfListsLinksAndLongNames) {
  // A byte-order mark before the first name of a list file.
  WriteAt("first.pas", "first", t0);
  WriteAt("second.pas", "second", t0);
  tree.Write("bom.lst",
             "\xEF\xBB\xBF"
             "first.pas\r\nsecond.pas\r\n");
  const e2e::RunResult listed = Run({"L", "@bom.lst"});
  EXPECT_EQ(listed.exitCode, 0) << listed.out;
  EXPECT_EQ(EntryNames(Path("L.ZIP")), (std::set<std::string>{"first.pas", "second.pas"}));
  ExpectTestsClean("L.ZIP");

  // A symbolic link to nothing, found by -r.
  WriteAt("src/unit.pas", "unit", t0);
  ASSERT_EQ(symlink("gone.pas", Path("src/broken.pas").c_str()), 0);
  const e2e::RunResult linked = RunWithMessages({"-r", "S", "src"});
  EXPECT_EQ(linked.exitCode, talyzip::kFilesNotFound) << linked.out;
  EXPECT_NE(linked.out.find("talyzip: warning: src/broken.pas is a symbolic link to nothing, "
                            "not stored\n"),
            std::string::npos)
      << linked.out;
  EXPECT_EQ(EntryNames(Path("S.ZIP")), (std::set<std::string>{"unit.pas"}));
  ExpectTestsClean("S.ZIP");

  // -v shows a name of any length whole.
  std::string deep;
  for (int i = 0; i < 5; ++i) deep += std::string(90, static_cast<char>('a' + i)) + "/";
  WriteAt(deep + "leaf.pas", "leaf", t0);
  ASSERT_EQ(Run({"-p", "D", deep + "leaf.pas"}).exitCode, 0);
  const std::string entry = deep + "leaf.pas";
  const e2e::RunResult view = Run({"-v", "D"});
  EXPECT_EQ(view.exitCode, 0);
  EXPECT_NE(view.out.find("  " + entry + "\n"), std::string::npos) << view.out;
  ExpectTestsClean("D.ZIP");
}

// Hundreds of names, enough for the lookups to be done ahead on other
// threads: every warning comes in the order of the names, each entry is
// the first file of its name, on one core, on a few, on all and under an
// address-space limit that may leave no room for those threads.
TEST_F(Talyzip, AMixOfManyNamesWarnsInTheirOrderOnAnyNumberOfCores) {
  WriteAt("sub/inner.pas", "inner", t0);
  ASSERT_EQ(symlink("nowhere.pas", Path("dangling").c_str()), 0);
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0644), 0);
  std::string list;
  std::string warnings;
  std::set<std::string> entries = {"inner.pas"};
  std::string added;
  for (int i = 1; i <= 300; ++i) {
    const std::string file = "u" + std::to_string(i) + ".pas";
    WriteAt(file, "unit " + std::to_string(i), t0);
    list += "U" + std::to_string(i) + ".PAS\n";  // found through the listing
    entries.insert(file);
    added += "  adding: " + file + " (stored 0%)\n";
    const std::string again = std::to_string(i / 2 + 1);
    switch (i % 9) {
      case 1:
        list += "GONE" + std::to_string(i) + ".PAS\n";
        warnings += "talyzip: warning: GONE" + std::to_string(i) + ".PAS not found\n";
        break;
      case 2:
        list += "SUB\n";
        warnings += "talyzip: warning: sub is a directory (-r stores its files)\n";
        break;
      case 3:
        list += "DANGLING\n";
        warnings += "talyzip: warning: dangling is a symbolic link to nothing, not stored\n";
        break;
      case 4: list += "u" + again + ".PAS\n"; break;  // the same file once more: nothing to tell
      case 5:
        WriteAt("other/u" + again + ".pas", "other", t0);
        list += "OTHER\\U" + again + ".PAS\n";
        warnings += "talyzip: warning: other/u" + again + ".pas not stored: u" + again +
                    ".pas is already taken by another file\n";
        break;
      case 6:
        list += "FIFO\n";
        warnings += "talyzip: warning: fifo is not a regular file, not stored\n";
        break;
      case 7:
        if (i == 7) {  // looked through by the walk itself, between the others
          list += "SUB\\*.PAS\n";
          added += "  adding: inner.pas (stored 0%)\n";
        }
        break;
      default: break;
    }
  }
  tree.Write("files.lst", list);
  struct Case {
    int cores;
    std::optional<unsigned long> addressSpace;
  };
  const Case cases[] = {
      {1, std::nullopt}, {2, std::nullopt}, {5, std::nullopt}, {0, std::nullopt}, {0, 40ul << 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE("cores " + std::to_string(c.cores) +
                 (c.addressSpace ? ", under an address-space limit" : ""));
    if (c.addressSpace && Sanitized()) continue;  // the sanitizer maps far more than the limit
    std::filesystem::remove(Path("M.ZIP"));
    e2e::RunOptions options;
    options.program = TALYZIP_BINARY;
    options.cwd = tree.Path();
    options.args = {"-e0", "M", "@files.lst"};
    options.cores = c.cores;
    options.addressSpaceLimit = c.addressSpace;
    const e2e::RunResult run = e2e::RunProgram(options);
    EXPECT_EQ(run.exitCode, talyzip::kFilesNotFound) << run.err;
    EXPECT_EQ(run.err, warnings);
    EXPECT_EQ(run.out, added + "M.ZIP: 301 added, 0 replaced, 0 unchanged; 301 entries\n");
    EXPECT_EQ(EntryNames(Path("M.ZIP")), entries);
    EXPECT_EQ(EntryBytes(Path("M.ZIP"), "u2.pas"), "unit 2") << "the first file of the name";
  }
  ExpectTestsClean("M.ZIP");
}

}  // namespace
}  // namespace zip_tests
