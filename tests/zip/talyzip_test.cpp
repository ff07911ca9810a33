// The built talyzip on real directories.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <thread>

#include "zip/exit_codes.h"
#include "zip/talyzip_fixture.h"

namespace zip_tests {
namespace {

// The list files are named in another letter case than on disk, as are most names inside them, so
// both lookups have to ignore case while the entries keep the names found on disk.
TEST_F(Talyzip, AddStoresNamesOnDiskWithBytesAndTimesFromListFilesOfEitherLineEnd) {
  const std::string noise = NoiseBytes(20000, 1);
  WriteAt("calc.pas", "program Calc;\r\nbegin\r\nend.\r\n", t0);
  // Three thousand equal bytes and a 14-byte tail shrink to almost nothing, which gives the
  // "deflated 99%" expected below.
  WriteAt("Parser.Pas", std::string(3000, 'x') + "unit Parser;\r\n", t0 + 60);
  WriteAt("errors.inc", "", t0 + 120);
  // The offset 181 is odd, so the time falls inside a two-second DOS step; the entry can only be
  // compared with the stamp that DosStampText makes of it.
  WriteAt("data.bin", noise, t0 + 181);
  // This list ends in a blank line, and the next one has blanks around a name and no line end
  // after its last. None of that may turn into a name, or the run would report a missing file and
  // not exit with 0.
  tree.Write("crlf.lst", "CALC.PAS\r\nPARSER.PAS\r\n\r\n");
  tree.Write("lf.lst", "  errors.inc  \nDATA.BIN");

  const e2e::RunResult run = Run({"-ex", "CALC", "@CRLF.LST", "@lf.lst"});
  ASSERT_EQ(run.exitCode, 0) << run.out;
  ASSERT_TRUE(tree.Exists("CALC.ZIP")) << "the name gets .ZIP";
  ExpectTestsClean("CALC.ZIP");
  EXPECT_EQ(EntryNames(Path("CALC.ZIP")),
            (std::set<std::string>{"calc.pas", "Parser.Pas", "errors.inc", "data.bin"}));
  for (const char* file : {"calc.pas", "Parser.Pas", "errors.inc", "data.bin"}) {
    EXPECT_EQ(EntryBytes(Path("CALC.ZIP"), file), FileBytes(Path(file))) << file;
  }
  EXPECT_EQ(EntryStamp(Path("CALC.ZIP"), "calc.pas"), DosStampText(t0));
  EXPECT_EQ(EntryStamp(Path("CALC.ZIP"), "data.bin"), DosStampText(t0 + 181));
  // Five lines count as one here because none of them ends in CR LF.
  EXPECT_EQ(e2e::Lines(run.out).size(), 1u) << "LF lines, not CR LF: " << run.out;
  // EntryNames gives a set, so only this text pins the order: the names follow the command line
  // and then the lines of each list. The noise is stored even under -ex, since deflating it gains
  // nothing.
  EXPECT_EQ(run.out,
            "  adding: calc.pas (stored 0%)\n"
            "  adding: Parser.Pas (deflated 99%)\n"
            "  adding: errors.inc (stored 0%)\n"
            "  adding: data.bin (stored 0%)\n"
            "CALC.ZIP: 4 added, 0 replaced, 0 unchanged; 4 entries\n");
}

// On POSIX the archive is the file the name says, in its letter case; an
// archive that exists only in another case is found, as every DOS name is.
TEST_F(Talyzip, TheArchiveKeepsItsNameAsTyped) {
  WriteAt("work/a.pas", "a", t0);
  ASSERT_EQ(RunTalyzip(Path("work"), {"../OLD", "a.pas"}).exitCode, 0);
  // Taken once OLD.ZIP exists, so a case that creates nothing has to leave the listing exactly
  // like this.
  const std::vector<std::string> before = Listing(tree.Path());
  struct Case {
    std::vector<std::string> args;
    std::string made;  // the new file in the tree's top directory, if any
  };
  const Case cases[] = {
      {{"../dusty.zip", "a.pas"}, "dusty.zip"},
      {{"../lower", "a.pas"}, "lower.ZIP"},
      {{"../Mixed.Zip", "a.pas"}, "Mixed.Zip"},
      {{"-u", "../old.zip", "a.pas"}, ""},  // OLD.ZIP, updated
  };
  std::vector<std::string> expected = before;
  for (const Case& c : cases) {
    // Each case ends with the archive and then a.pas, so the last argument but one is the archive
    // as typed.
    SCOPED_TRACE(c.args[c.args.size() - 2]);
    const e2e::RunResult run = RunTalyzip(Path("work"), c.args);
    ASSERT_EQ(run.exitCode, 0) << run.out;
    if (!c.made.empty()) {
      expected.push_back(c.made);
      ExpectTestsClean(c.made);
      EXPECT_EQ(EntryNames(Path(c.made)), std::set<std::string>{"a.pas"});
      // Only the typed part is looked for: "../lower" is found within "../lower.ZIP", so the same
      // check serves names with and without an extension.
      EXPECT_NE(run.out.find(c.args[c.args.size() - 2]), std::string::npos) << run.out;
    }
  }
  // The new names were appended in case order, while the listing comes sorted with capitals before
  // small letters.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Listing(tree.Path()), expected);
}

TEST_F(Talyzip, WildcardsFindFilesWhateverTheirCaseAndNeverTheArchive) {
  WriteAt("Main.pas", "program Main;\r\n", t0);
  WriteAt("util.PAS", "unit Util;\r\n", t0);
  WriteAt("notes.txt", "notes\r\n", t0);
  ASSERT_EQ(Run({"ALL", "*.*"}).exitCode, 0);
  ASSERT_EQ(Run({"all.zip", "*.*"}).exitCode, 0);  // the archive now matches *.* as well
  EXPECT_EQ(EntryNames(Path("ALL.ZIP")),
            (std::set<std::string>{"Main.pas", "util.PAS", "notes.txt"}));
  // Also shows that the second run updated ALL.ZIP and made no separate all.zip beside it.
  EXPECT_EQ(Listing(tree.Path()),
            (std::vector<std::string>{"ALL.ZIP", "Main.pas", "notes.txt", "util.PAS"}));
}

TEST_F(Talyzip, UpdateAddsNewFilesAndReplacesOnlyEntriesOlderThanTheFile) {
  WriteAt("a.pas", "a one", t0);
  WriteAt("b.pas", "b one", t0);
  WriteAt("c.pas", "c one", t0);
  ASSERT_EQ(Run({"X", "a.pas", "b.pas", "c.pas"}).exitCode, 0);

  WriteAt("a.pas", "a two", t0 + 10);  // newer: replaced
  WriteAt("b.pas", "b two", t0);       // same time: kept
  WriteAt("c.pas", "c two", t0 + 1);   // within the same two-second step: kept
  WriteAt("d.pas", "d one", t0);       // new: added
  // The option may follow the archive name, and the pattern in capitals has to match names in
  // small letters.
  const e2e::RunResult run = Run({"X", "-u", "*.PAS"});
  ASSERT_EQ(run.exitCode, 0) << run.out;
  // Kept entries get no line of their own; b.pas and c.pas show up only in the count of 2
  // unchanged.
  EXPECT_EQ(run.out,
            "updating: a.pas (stored 0%)\n"
            "  adding: d.pas (stored 0%)\n"
            "X.ZIP: 1 added, 1 replaced, 2 unchanged; 4 entries\n");
  EXPECT_EQ(EntryBytes(Path("X.ZIP"), "a.pas"), "a two");
  EXPECT_EQ(EntryBytes(Path("X.ZIP"), "b.pas"), "b one");
  EXPECT_EQ(EntryBytes(Path("X.ZIP"), "c.pas"), "c one");
  EXPECT_EQ(EntryBytes(Path("X.ZIP"), "d.pas"), "d one");
  EXPECT_EQ(EntryStamp(Path("X.ZIP"), "a.pas"), DosStampText(t0 + 10));
  ExpectTestsClean("X.ZIP");
}

TEST_F(Talyzip, FreshenReplacesOlderEntriesAndAddsNothing) {
  WriteAt("a.pas", "a one", t0);
  WriteAt("b.pas", "b one", t0);
  ASSERT_EQ(Run({"X", "a.pas", "b.pas"}).exitCode, 0);
  WriteAt("a.pas", "a two", t0 + 60);
  WriteAt("b.pas", "b two", t0 - 60);  // older than the entry: kept
  WriteAt("new.pas", "new", t0 + 60);
  // The pattern matches new.pas too, so its absence from the archive comes from -f and not from
  // the selection.
  const e2e::RunResult run = Run({"-f", "X", "*.pas"});
  ASSERT_EQ(run.exitCode, 0) << run.out;
  EXPECT_EQ(EntryNames(Path("X.ZIP")), (std::set<std::string>{"a.pas", "b.pas"}));
  EXPECT_EQ(EntryBytes(Path("X.ZIP"), "a.pas"), "a two");
  EXPECT_EQ(EntryBytes(Path("X.ZIP"), "b.pas"), "b one");

  // Freshen needs an archive to start from; without one it fails and must not create an empty
  // NONE.ZIP.
  const e2e::RunResult missing = Run({"-f", "NONE", "*.pas"});
  EXPECT_EQ(missing.exitCode, talyzip::kArchiveUnreadable);
  EXPECT_FALSE(tree.Exists("NONE.ZIP"));
}

TEST_F(Talyzip, AddReplacesEntriesWhateverTheirTime) {
  WriteAt("a.pas", "a one", t0);
  ASSERT_EQ(Run({"X", "a.pas"}).exitCode, 0);
  // An hour older than the entry: -u would keep the entry, a plain add must still replace it.
  WriteAt("a.pas", "a two", t0 - 3600);
  // A.PAS has to be recognised as the entry a.pas; otherwise the archive would end up with two
  // entries for one file.
  ASSERT_EQ(Run({"X", "A.PAS"}).exitCode, 0);
  EXPECT_EQ(EntryBytes(Path("X.ZIP"), "a.pas"), "a two");
  EXPECT_EQ(EntryNames(Path("X.ZIP")), (std::set<std::string>{"a.pas"}));
}

TEST_F(Talyzip, DeleteRemovesTheSelectedEntriesOnly) {
  for (const char* name : {"a.pas", "b.pas", "old.bak", "sub/deep.bak", "sub/keep.pas"}) {
    // Each file holds its own name, so the bytes of an entry tell which file it came from.
    WriteAt(name, name, t0);
  }
  ASSERT_EQ(
      Run({"-p", "X", "a.pas", "b.pas", "old.bak", "sub\\deep.bak", "SUB\\KEEP.PAS"}).exitCode, 0);
  // A pattern without a directory also reaches entries in directories: *.BAK takes out old.bak and
  // sub/deep.bak alike.
  const e2e::RunResult run = Run({"X", "-d", "*.BAK", "b.pas"});
  ASSERT_EQ(run.exitCode, 0) << run.out;
  EXPECT_EQ(EntryNames(Path("X.ZIP")), (std::set<std::string>{"a.pas", "sub/keep.pas"}));
  // Entries that lay before this one are gone, so its data has moved and the directory must point
  // to the new place.
  EXPECT_EQ(EntryBytes(Path("X.ZIP"), "sub/keep.pas"), "sub/keep.pas");
  ExpectTestsClean("X.ZIP");

  const std::string before = FileBytes(Path("X.ZIP"));
  // Three different failures: a name that matches no entry, no name at all, and no archive. The
  // first must not even rewrite the file.
  EXPECT_EQ(Run({"-d", "X", "NOPE.PAS"}).exitCode, talyzip::kFilesNotFound);
  EXPECT_TRUE(FileBytes(Path("X.ZIP")) == before) << "X.ZIP changed";
  EXPECT_EQ(Run({"-d", "X"}).exitCode, talyzip::kNothingToDo);
  EXPECT_EQ(Run({"-d", "NONE", "A.PAS"}).exitCode, talyzip::kArchiveUnreadable);
}

// The archive file as it is read and rewritten: deleting every entry removes
// it, an empty file is no archive, and an entry added behind kept ones
// leaves those byte for byte as they were.
TEST_F(Talyzip, TheArchiveFileIsReadRewrittenAndRemovedWhole) {
  WriteAt("a.pas", "unit A;", t0);
  WriteAt("b.pas", std::string(200000, 'b'), t0);
  // With -e0 the data goes in uncompressed, which makes the offsets in the file predictable for
  // the comparison below.
  ASSERT_EQ(Run({"-e0", "X", "a.pas", "b.pas"}).exitCode, 0);
  const std::string kept = FileBytes(Path("X.ZIP"));
  WriteAt("c.pas", "unit C;", t0);
  ASSERT_EQ(Run({"-e0", "X", "c.pas"}).exitCode, 0);
  // Two local headers of 30 bytes, two names of 5, then 7 and 200000 bytes of data: 200077 bytes.
  // The comparison stops there because the central directory follows, and that has to change when
  // c.pas is added.
  EXPECT_EQ(FileBytes(Path("X.ZIP")).substr(0, 2 * 30 + 10 + 7 + 200000),
            kept.substr(0, 2 * 30 + 10 + 7 + 200000))
      << "the entries before the new one are copied as they were";
  EXPECT_EQ(EntryBytes(Path("X.ZIP"), "b.pas"), std::string(200000, 'b'));
  ExpectTestsClean("X.ZIP");

  EXPECT_EQ(Run({"-d", "X", "*.PAS"}).exitCode, 0);
  EXPECT_FALSE(tree.Exists("X.ZIP")) << "an archive without entries is removed";

  tree.Write("EMPTY.ZIP", "");
  const e2e::RunResult empty = Run({"EMPTY", "a.pas"});
  EXPECT_EQ(empty.exitCode, talyzip::kArchiveUnreadable) << empty.out;
  EXPECT_EQ(FileBytes(Path("EMPTY.ZIP")), "");
}

TEST_F(Talyzip, ViewListsEveryEntryAndTheTotals) {
  // A thousand equal bytes are deflated and a single byte is stored, so the listing must show both
  // methods; the sizes add up to the 1001 looked for below.
  WriteAt("a.pas", std::string(1000, 'a'), t0);
  WriteAt("b.pas", "b", t0);
  ASSERT_EQ(Run({"X", "a.pas", "b.pas"}).exitCode, 0);
  const e2e::RunResult view = Run({"-v", "X"});
  ASSERT_EQ(view.exitCode, 0);
  EXPECT_NE(view.out.find("Defl"), std::string::npos) << view.out;
  // The line end in the search text makes sure that the name closes its line.
  EXPECT_NE(view.out.find("a.pas\n"), std::string::npos) << view.out;
  EXPECT_NE(view.out.find("Stored"), std::string::npos) << view.out;
  EXPECT_NE(view.out.find("b.pas\n"), std::string::npos) << view.out;
  EXPECT_NE(view.out.find("1001"), std::string::npos) << "total size: " << view.out;
  EXPECT_NE(view.out.find("2 entries"), std::string::npos) << view.out;
  EXPECT_NE(view.out.find("2001-02-03 04:05"), std::string::npos) << view.out;
  EXPECT_EQ(Run({"-v", "MISSING"}).exitCode, talyzip::kArchiveUnreadable);
  tree.Write("NOTZIP.ZIP", "this is not an archive");
  EXPECT_EQ(Run({"-v", "NOTZIP"}).exitCode, talyzip::kArchiveUnreadable);
  // Adding must refuse such a file as viewing does, and leave its contents alone instead of
  // starting a new archive over it.
  EXPECT_EQ(Run({"NOTZIP", "a.pas"}).exitCode, talyzip::kArchiveUnreadable);
  EXPECT_EQ(FileBytes(Path("NOTZIP.ZIP")), "this is not an archive");
}

TEST_F(Talyzip, ABadCommandLineLeavesTheArchiveByteIdentical) {
  WriteAt("a.pas", "a one", t0);
  ASSERT_EQ(Run({"X", "a.pas"}).exitCode, 0);
  // The file now differs from its entry, so a run that went ahead in spite of the bad line would
  // change the archive and be noticed.
  WriteAt("a.pas", "a two", t0 + 60);
  WriteAt("b.pas", "b", t0);
  const std::string before = FileBytes(Path("X.ZIP"));
  // In the first and fourth lines the bad argument comes last, after good names, so the whole line
  // must be checked before any work starts. Others combine commands that exclude each other.
  const std::vector<std::string> badLines[] = {
      {"X", "a.pas", "b.pas", "-x"}, {"-ez", "X", "a.pas"},      {"-a", "-d", "X", "a.pas"},
      {"X", "b.pas", "-"},           {"-u", "-f", "X", "a.pas"},
  };
  for (const auto& args : badLines) {
    SCOPED_TRACE(testing::PrintToString(args));
    const e2e::RunResult run = Run(args);
    EXPECT_EQ(run.exitCode, talyzip::kBadCommandLine);
    // Comparing inside EXPECT_TRUE keeps a failure from printing two whole archives.
    EXPECT_TRUE(FileBytes(Path("X.ZIP")) == before) << "X.ZIP changed";
  }
  EXPECT_EQ(Listing(tree.Path()), (std::vector<std::string>{"X.ZIP", "a.pas", "b.pas"}));
}

TEST_F(Talyzip, MissingNamesAreReportedAndTheRestIsStored) {
  WriteAt("a.pas", "a", t0);
  EXPECT_EQ(Run({"X"}).exitCode, talyzip::kNothingToDo);
  EXPECT_FALSE(tree.Exists("X.ZIP"));

  // The exit code reports the missing names although a.pas was stored, so a non-zero code does not
  // mean that nothing was written.
  EXPECT_EQ(Run({"X", "a.pas", "gone.pas", "*.NONE"}).exitCode, talyzip::kFilesNotFound);
  EXPECT_EQ(EntryNames(Path("X.ZIP")), (std::set<std::string>{"a.pas"}));

  EXPECT_EQ(Run({"Y", "gone.pas"}).exitCode, talyzip::kFilesNotFound);
  EXPECT_FALSE(tree.Exists("Y.ZIP")) << "no empty archive is made";

  // A list file that cannot be read stops the run before anything changes.
  WriteAt("a.pas", "a two", t0 + 60);
  const std::string before = FileBytes(Path("X.ZIP"));
  // a.pas stands before the unreadable list and has new contents, so storing it first would show
  // in the bytes.
  EXPECT_EQ(Run({"X", "a.pas", "@GONE.LST"}).exitCode, talyzip::kFilesNotFound);
  EXPECT_TRUE(FileBytes(Path("X.ZIP")) == before) << "X.ZIP changed";
}

TEST_F(Talyzip, PathsAreStoredRelativeAsOnDiskWithSlashes) {
  for (const char* name : {"top.pas", "src/a.pas", "src/Lib/b.pas", "src/Lib/deep/c.inc"}) {
    WriteAt(name, name, t0);
  }
  tree.Write("work/outside.lst", "..\\TOP.PAS\r\n");
  struct Case {
    std::vector<std::string> args;
    std::string zip;
    std::set<std::string> entries;  // none: nothing stored, a non-zero exit code
  };
  // Without -p only the last part of a name is stored; with it the directories are kept, spelled
  // as on disk. P9 goes down to src/lib/deep, climbs three levels back to the top and then names
  // src/lib/b.pas, so the entry is src/Lib/b.pas.
  const Case cases[] = {
      {{"P1", "src\\lib\\b.pas"}, "P1.ZIP", {"b.pas"}},
      {{"-p", "P2", "SRC\\LIB\\B.PAS"}, "P2.ZIP", {"src/Lib/b.pas"}},
      {{"-p", "P3", "src/lib/*.pas"}, "P3.ZIP", {"src/Lib/b.pas"}},
      {{"-rp", "P4", "SRC"}, "P4.ZIP", {"src/a.pas", "src/Lib/b.pas", "src/Lib/deep/c.inc"}},
      {{"-r", "P5", "*.pas"}, "P5.ZIP", {"top.pas", "a.pas", "b.pas"}},
      {{"-r", "-p", "P6", "*.PAS"}, "P6.ZIP", {"top.pas", "src/a.pas", "src/Lib/b.pas"}},
      {{"-p", "P7", "src\\lib\\deep"}, "P7.ZIP", {}},  // a directory needs -r
      // ".." takes back the directory before it: the entry lies where the name points.
      {{"-p", "P8", "SRC\\..\\TOP.PAS", "src\\lib\\..\\a.pas"}, "P8.ZIP", {"top.pas", "src/a.pas"}},
      {{"-p", "P9", "src\\.\\lib\\deep\\..\\..\\..\\src\\lib\\b.pas"}, "P9.ZIP", {"src/Lib/b.pas"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const e2e::RunResult run = Run(c.args);
    if (c.entries.empty()) {
      EXPECT_EQ(run.exitCode, talyzip::kFilesNotFound);
      EXPECT_FALSE(tree.Exists(c.zip));
      continue;
    }
    ASSERT_EQ(run.exitCode, 0) << run.out;
    EXPECT_EQ(EntryNames(Path(c.zip)), c.entries);
  }
  // An absolute name keeps its path below the root; ".." parts are dropped.
  ASSERT_EQ(RunTalyzip(Path("work"), {"-p", "ABS", Path("src/a.pas")}).exitCode, 0);
  const std::string absEntry = *EntryNames(Path("work/ABS.ZIP")).begin();
  // The part before this depends on where the temporary tree lies, so only the last 10 characters,
  // "/src/a.pas", are compared.
  EXPECT_EQ(absEntry.substr(absEntry.size() - 10), "/src/a.pas");
  EXPECT_NE(absEntry[0], '/');
  ASSERT_EQ(RunTalyzip(Path("work"), {"-p", "UP", "@OUTSIDE.LST"}).exitCode, 0);
  EXPECT_EQ(EntryNames(Path("work/UP.ZIP")), (std::set<std::string>{"top.pas"}));
}

TEST_F(Talyzip, AFullDiskLeavesTheEarlierArchiveByteIdentical) {
  WriteAt("a.pas", "unit A;\r\n", t0);
  ASSERT_EQ(Run({"-ex", "X", "a.pas"}).exitCode, 0);
  const std::string before = FileBytes(Path("X.ZIP"));

  WriteAt("a.pas", "unit A; { changed }\r\n", t0 + 60);
  WriteAt("big.bin", NoiseBytes(1 << 20, 7), t0);
  // The limit is 262144 bytes, and the 1048576 bytes of noise cannot be packed below it, so
  // writing must fail partway.
  const e2e::RunResult run = RunWithMessages({"-ex", "X", "a.pas", "big.bin"}, 256 * 1024);
  // Going over a file-size limit raises SIGXFSZ, which ends a process by default; the program has
  // to survive it to report the error and clean up.
  EXPECT_EQ(run.signal, 0) << "a file-size limit is an error, not a death";
  EXPECT_EQ(run.exitCode, talyzip::kWriteFailed) << run.out;
  EXPECT_NE(run.out.find("talyzip: cannot write X.ZIP: "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("X.ZIP is unchanged"), std::string::npos) << run.out;
  EXPECT_TRUE(FileBytes(Path("X.ZIP")) == before) << "X.ZIP changed";
  EXPECT_EQ(Listing(tree.Path()), (std::vector<std::string>{"X.ZIP", "a.pas", "big.bin"}))
      << "no temporary file is left behind";

  // The same run with room enough succeeds.
  ASSERT_EQ(Run({"-ex", "X", "a.pas", "big.bin"}).exitCode, 0);
  EXPECT_TRUE(EntryBytes(Path("X.ZIP"), "big.bin") == FileBytes(Path("big.bin")));
}

TEST_F(Talyzip, AnInterruptionWhileWritingLeavesTheEarlierArchiveByteIdentical) {
  WriteAt("a.pas", "unit A;\r\n", t0);
  ASSERT_EQ(Run({"X", "a.pas"}).exitCode, 0);
  const std::string before = FileBytes(Path("X.ZIP"));
  // Too large to pack ahead, so the library deflates it while it writes.
  WriteAt("huge.bin", NoiseBytes(96u << 20, 3), t0);
  e2e::RunOptions options;
  options.program = TALYZIP_BINARY;
  options.cwd = tree.Path();
  options.args = {"-ex", "X", "a.pas", "huge.bin"};
  // The signal waits for this text, so it arrives once the run has reached the large file and not
  // during start-up.
  options.interruptWhenOutputHas = "adding: huge.bin";
  const e2e::RunResult run = e2e::RunProgram(options);
  EXPECT_EQ(run.exitCode, talyzip::kInterrupted) << run.out;
  EXPECT_TRUE(FileBytes(Path("X.ZIP")) == before) << "X.ZIP changed";
  EXPECT_EQ(Listing(tree.Path()), (std::vector<std::string>{"X.ZIP", "a.pas", "huge.bin"}));
}

// The built talyzip started in the directory, standard error into a file.
pid_t StartTalyzip(const std::string& directory, const std::vector<std::string>& args,
                   const std::string& errors) {
  // In the child each path ends in execv or _exit, so it never returns into the test. The caller
  // gets the process id, or -1 if fork failed, and has to collect the child with ExitCodeOf.
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The error file is opened before the change of directory, so a relative name would still be
    // taken from the test's own directory. _exit skips the exit handlers and buffered output
    // copied from the parent.
    if (fd < 0 || dup2(fd, 2) < 0 || chdir(directory.c_str()) != 0) _exit(127);
    std::vector<char*> argv = {const_cast<char*>(TALYZIP_BINARY)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(TALYZIP_BINARY, argv.data());
    _exit(127);
  }
  return pid;
}

// Waits until the process waits inside the system call, as the kernel tells.
bool WaitsInSystemCall(pid_t pid, long number) {
  // The kernel's line starts with the call number and a blank; with the blank in the prefix, 2
  // does not match 25.
  const std::string prefix = std::to_string(number) + " ";
  // 2000 tries 10 ms apart, so it gives up after about 20 seconds.
  for (int i = 0; i < 2000; ++i) {
    if (FileBytes("/proc/" + std::to_string(pid) + "/syscall").rfind(prefix, 0) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Gives -1 also for a process that a signal killed. No real exit code is negative, so a plain
// death by SIGINT cannot pass for an orderly end.
int ExitCodeOf(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(Talyzip, AnInterruptionWhileAListFileIsAwaitedEndsTheRunWithNothingWritten) {
  // Opening a FIFO for reading blocks until a writer opens it, which holds the program at a known
  // point.
  ASSERT_EQ(mkfifo(Path("names.lst").c_str(), 0644), 0);
  // The error file lives in a second tree so that it does not show up in the listing of the first.
  const e2e::TempTree aside;
  const std::string errors = aside.PathOf("errors.txt");
  // No writer ever opens the FIFO; then one that opens it and writes nothing.
  for (const bool fWriter : {false, true}) {
    SCOPED_TRACE(fWriter ? "writer silent" : "no writer");
    const pid_t pid = StartTalyzip(tree.Path(), {"NEW", "@names.lst"}, errors);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitsInSystemCall(pid, SYS_openat));
    int writer = -1;
    if (fWriter) {
      // Returns at once, since the program already waits at the other end. With the writer open
      // but silent, the program's read blocks instead of seeing the end of the file.
      writer = open(Path("names.lst").c_str(), O_WRONLY);
      ASSERT_GE(writer, 0);
      ASSERT_TRUE(WaitsInSystemCall(pid, SYS_read));
    }
    // Both signals have to end the run in the same way, one tried in each state.
    kill(pid, fWriter ? SIGINT : SIGTERM);
    EXPECT_EQ(ExitCodeOf(pid), talyzip::kInterrupted);
    // Closed only after the program has ended; closing earlier would give it an end of file, and
    // it could go on with an empty list.
    if (writer >= 0) close(writer);
    EXPECT_EQ(FileBytes(errors), "talyzip: interrupted; NEW.ZIP is unchanged\n");
    EXPECT_EQ(Listing(tree.Path()), std::vector<std::string>{"names.lst"}) << "nothing written";
  }
}

TEST_F(Talyzip, AFileThatCannotBeReadStopsTheRunBeforeAnythingChanges) {
  WriteAt("a.pas", "a", t0);
  ASSERT_EQ(Run({"X", "a.pas"}).exitCode, 0);
  const std::string before = FileBytes(Path("X.ZIP"));
  WriteAt("b.pas", "b", t0);
  tree.Chmod("b.pas", 0);
  e2e::RunOptions options;
  options.program = TALYZIP_BINARY;
  options.cwd = tree.Path();
  options.args = {"X", "a.pas", "b.pas"};
  // Root reads files whatever their mode, so the run needs an ordinary user for mode 0 to count.
  options.fAsNobody = true;
  // That user must be able to create files in the directory, or the run could fail for that reason
  // and not because of b.pas.
  tree.Chmod(".", 0777);
  const e2e::RunResult run = e2e::RunProgram(options);
  EXPECT_EQ(run.exitCode, talyzip::kFileUnreadable) << run.out;
  EXPECT_TRUE(FileBytes(Path("X.ZIP")) == before) << "X.ZIP changed";
}

}  // namespace
}  // namespace zip_tests
