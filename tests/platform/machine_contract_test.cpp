// What every dos::Machine does alike, the host layer in a temporary
// directory and the simulated DOS machine: file services and their error
// numbers, names found whatever their letter case, the directory search.
#include "platform/machine_contract.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

namespace contract {
namespace {

// The whole content of a file read through the machine, or "<error N>".
std::string ReadThrough(dos::Machine& machine, std::string_view name) {
  // The handle gets a value only from a successful open, so a refused open ends the helper with
  // nothing to close.
  dos::Handle handle = -1;
  if (dos::Error error = machine.OpenForRead(name, handle); error != dos::kOk) {
    return "<error " + std::to_string(error) + ">";
  }
  std::string bytes;
  char buffer[7];  // small, so the file takes several reads
  std::size_t got = 0;
  // The end of the file shows as a successful read of zero bytes, not as an error, so the loop
  // always makes one read past the data. The 23 bytes of util.pas come as 7, 7, 7, 2 and 0 when
  // each read fills the buffer; an empty file stops after the first read.
  do {
    if (machine.ReadFile(handle, buffer, sizeof buffer, got) != dos::kOk) return "<read error>";
    bytes.append(buffer, got);
  } while (got > 0);
  // EXPECT and not ASSERT, since gtest's fatal assertions work only in functions that return void.
  EXPECT_EQ(machine.CloseFile(handle), dos::kOk);
  return bytes;
}

// Creates or empties the file, writes the bytes in one call and closes it, returning the first
// error met. A refused creation returns at once, since there is no handle to close.
dos::Error WriteThrough(dos::Machine& machine, std::string_view name, std::string_view bytes) {
  dos::Handle handle = -1;
  if (dos::Error error = machine.CreateForWrite(name, handle); error != dos::kOk) return error;
  dos::Error error = machine.WriteFile(handle, bytes.data(), bytes.size());
  // The close comes before the write's error is looked at, so a failed write leaves no open
  // handle. Its own error counts only when the write went well.
  dos::Error closeError = machine.CloseFile(handle);
  return error != dos::kOk ? error : closeError;
}

// The bare error number of a search, for tests that expect a failure; Find in the header folds the
// number into its text instead.
dos::Error FindError(dos::Machine& machine, std::string_view name) {
  std::string entry;
  return machine.FindFirst(name, dos::kAnyAttribute, entry);
}

// The files are stored in lower and mixed case and asked for in upper case, in the directory part
// too. The empty file must read as no bytes, not as an error.
TEST_P(MachineContract, ReadsAFileToItsEndUnderItsUpperCaseName) {
  world().MakeFile("util.pas", "unit Util;\r\ninterface\r\n");
  world().MakeFile("Lib\\Defs.Inc", "{defs}");
  world().MakeFile("empty.txt", "");
  EXPECT_EQ(ReadThrough(machine(), "UTIL.PAS"), "unit Util;\r\ninterface\r\n");
  EXPECT_EQ(ReadThrough(machine(), "LIB\\DEFS.INC"), "{defs}");
  EXPECT_EQ(ReadThrough(machine(), "EMPTY.TXT"), "");
}

// Two errors must be told apart: the last part of the name is missing, or a directory on the way
// to it is. A directory that exists but is opened as a file is refused as access denied.
TEST_P(MachineContract, OpeningReportsWhatIsMissingOrUnreadable) {
  world().MakeFile("Lib\\Defs.Inc", "x");
  world().MakeDirectory("Src");
  struct Case {
    const char* name;
    dos::Error error;
  } cases[] = {
      {"NOFILE.PAS", dos::kFileNotFound},
      {"LIB\\NOFILE.PAS", dos::kFileNotFound},
      {"NODIR\\DEFS.INC", dos::kPathNotFound},
      {"NODIR\\DEEPER\\DEFS.INC", dos::kPathNotFound},
      {"SRC", dos::kAccessDenied},
      {"LIB", dos::kAccessDenied},
      // A name ending in "\" names no entry, not the directory before it.
      {"SRC\\", dos::kFileNotFound},
      {"SRC\\..\\LIB\\", dos::kFileNotFound},
      {"NODIR\\", dos::kPathNotFound},
      {"LIB\\DEFS.INC\\", dos::kPathNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dos::Handle handle = -1;
    EXPECT_EQ(machine().OpenForRead(c.name, handle), c.error);
  }
}

TEST_P(MachineContract, CreatesWritesAndEmptiesFiles) {
  // The old content is longer than the new on purpose. Were the file only overwritten from its
  // start, "short" would leave "shorth longer content" behind.
  world().MakeFile("old.dat", "a much longer content");
  ASSERT_EQ(WriteThrough(machine(), "NEW.TXT", "first\r\nsecond\r\n"), dos::kOk);
  EXPECT_EQ(world().ReadBack("NEW.TXT"), "first\r\nsecond\r\n");

  // An existing file of any case is emptied and rewritten, not doubled.
  ASSERT_EQ(WriteThrough(machine(), "OLD.DAT", "short"), dos::kOk);
  EXPECT_EQ(world().ReadBack("old.dat"), "short");
  // Read back through the machine as well as through the world: what the machine knows of the file
  // must agree with the disk after the rewrite.
  EXPECT_EQ(ReadThrough(machine(), "OLD.DAT"), "short");
}

// Creation empties an existing file, so a refusal must come before anything is changed; that is
// why the content is compared after the error number.
TEST_P(MachineContract, CreatingRefusesReadOnlyFilesDirectoriesAndMissingPaths) {
  world().MakeFile("keep.txt", "kept");
  world().MakeReadOnly("keep.txt");
  world().MakeDirectory("Sub");
  dos::Handle handle = -1;
  EXPECT_EQ(machine().CreateForWrite("KEEP.TXT", handle), dos::kAccessDenied);
  EXPECT_EQ(world().ReadBack("keep.txt"), "kept");
  // A directory of that name gives the same error as a read-only file, while a missing directory
  // on the way is a path error.
  EXPECT_EQ(machine().CreateForWrite("SUB", handle), dos::kAccessDenied);
  EXPECT_EQ(machine().CreateForWrite("NODIR\\NEW.TXT", handle), dos::kPathNotFound);
  // A read-only file can still be read.
  EXPECT_EQ(ReadThrough(machine(), "KEEP.TXT"), "kept");
}

// The comparison goes by the file a name leads to, not by its spelling: letter case and a detour
// through ".." make no difference, and equal names of a missing file are not the same file.
TEST_P(MachineContract, TwoNamesAreTheSameFileOnlyWhenTheyLeadToOneFile) {
  world().MakeFile("talypack.dat", "list");
  world().MakeFile("Sub\\main.pas", "");
  EXPECT_TRUE(machine().IsSameFile("TALYPACK.DAT", "talypack.dat"));
  EXPECT_TRUE(machine().IsSameFile("TALYPACK.DAT", "SUB\\..\\TALYPACK.DAT"));
  EXPECT_FALSE(machine().IsSameFile("TALYPACK.DAT", "SUB\\MAIN.PAS"));
  EXPECT_FALSE(machine().IsSameFile("NONE.DAT", "NONE.DAT"));  // nothing is no file
  // A directory is not the same as a file inside it.
  EXPECT_FALSE(machine().IsSameFile("SUB", "SUB\\MAIN.PAS"));
}

TEST_P(MachineContract, AFileAnotherRunHoldsIsNotCreatedOver) {
  world().MakeFile("talypack.dat", "the other run's list");
  // The hold must be in place before the creation is tried. The file itself is not read-only, so
  // the refusal can come only from the other run.
  world().HoldForAnotherRun("talypack.dat");
  dos::Handle handle = -1;
  EXPECT_EQ(machine().CreateForWrite("TALYPACK.DAT", handle), dos::kAccessDenied);
  EXPECT_EQ(world().ReadBack("talypack.dat"), "the other run's list");
}

// Covers a plain erase and each refusal. A refused erase must leave the file as it was, and a
// directory cannot be erased as a file.
TEST_P(MachineContract, ErasesFilesAndReportsWhyNot) {
  world().MakeFile("talypack.dat", "list");
  world().MakeFile("locked.txt", "x");
  world().MakeReadOnly("locked.txt");
  world().MakeDirectory("Sub");
  EXPECT_EQ(machine().EraseFile("TALYPACK.DAT"), dos::kOk);
  EXPECT_EQ(world().ReadBack("talypack.dat"), "<missing>");
  // The second erase must find the name gone, so the machine may not answer from a directory it
  // read before the first.
  EXPECT_EQ(machine().EraseFile("TALYPACK.DAT"), dos::kFileNotFound);

  EXPECT_EQ(machine().EraseFile("LOCKED.TXT"), dos::kAccessDenied);
  EXPECT_EQ(world().ReadBack("locked.txt"), "x");
  EXPECT_EQ(machine().EraseFile("SUB"), dos::kAccessDenied);
  EXPECT_EQ(machine().EraseFile("NODIR\\X.TXT"), dos::kPathNotFound);
}

TEST_P(MachineContract, ErasedAndCreatedFilesAreSeenByLaterLookups) {
  // The list file's life in a run: made, found, erased, gone.
  ASSERT_EQ(WriteThrough(machine(), "TALYPACK.DAT", "MAIN.PAS\r\n"), dos::kOk);
  // The exact name and the wildcard are both tried, before and after the erase, so that neither
  // kind of search can rest on stale directory contents.
  EXPECT_EQ(Find(machine(), "TALYPACK.DAT"), "TALYPACK.DAT");
  EXPECT_EQ(Find(machine(), "*.DAT"), "TALYPACK.DAT");
  // Erased in lower case although created in upper case: the change must reach the same entry.
  ASSERT_EQ(machine().EraseFile("talypack.dat"), dos::kOk);
  // A search reports a missing file as no more files, where opening or erasing it reports file not
  // found.
  EXPECT_EQ(FindError(machine(), "TALYPACK.DAT"), dos::kNoMoreFiles);
  EXPECT_EQ(FindError(machine(), "*.DAT"), dos::kNoMoreFiles);
}

// The result is the bare entry name in upper case, without the directory it was searched in:
// LIB\DEFS.INC gives DEFS.INC.
TEST_P(MachineContract, FindFirstNamesTheEntryInUpperCase) {
  world().MakeFile("Lib\\Defs.Inc", "x");
  world().MakeFile("util.tpu", "x");
  // Made before a.pas, yet *.PAS must give A.PAS, so the order of creation does not decide which
  // match comes first.
  world().MakeFile("b.pas", "x");
  world().MakeFile("a.pas", "x");
  world().MakeFile("c.inc", "x");
  struct Case {
    const char* name;
    const char* entry;
  } cases[] = {
      {"UTIL.TPU", "UTIL.TPU"},
      {"util.tpu", "UTIL.TPU"},
      {"LIB\\DEFS.INC", "DEFS.INC"},
      {"*.PAS", "A.PAS"},  // the first in the directory's order
      {"?.INC", "C.INC"},
      {"UTI?.TPU", "UTIL.TPU"},
      {"*TPU", "UTIL.TPU"},  // "*" also spans the dot
      {"LIB\\*.*", "DEFS.INC"},
      {"LIB\\D*", "DEFS.INC"},
      {"LIB", "LIB"},  // directories count as present
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Find(machine(), c.name), c.entry);
  }
}

TEST_P(MachineContract, FindFirstReportsWhatIsMissing) {
  world().MakeFile("Lib\\Defs.Inc", "x");
  // DEFS.INC is absent here because a search looks only in the directory named, not in those below
  // it. A name ending in "\" has an empty last part, which matches nothing even though LIB exists.
  const char* absent[] = {"NONE.PAS", "*.PAS", "LIB\\*.PAS",    "DEFS.INC",
                          "UTIL.??",  "LIB\\", "LIB\\..\\LIB\\"};
  for (const char* name : absent) {
    SCOPED_TRACE(name);
    EXPECT_EQ(FindError(machine(), name), dos::kNoMoreFiles);
  }
  // When the directory itself is missing, the error is a path error, with or without a wildcard
  // and even when nothing follows the "\".
  const char* noDirectory[] = {"NODIR\\DEFS.INC", "NODIR\\*.INC", "NODIR\\"};
  for (const char* name : noDirectory) {
    SCOPED_TRACE(name);
    EXPECT_EQ(FindError(machine(), name), dos::kPathNotFound);
  }
}

TEST_P(MachineContract, DotEntriesNeverMatchAWildcard) {
  world().MakeDirectory("Sub");
  world().MakeFile("Full\\z.txt", "x");
  const char* patterns[] = {"SUB\\*", "SUB\\*.*", "SUB\\.*", "SUB\\?", "SUB\\??"};
  for (const char* pattern : patterns) {
    SCOPED_TRACE(pattern);
    EXPECT_EQ(FindError(machine(), pattern), dos::kNoMoreFiles);
  }
  // The same patterns must still find a real entry, and must not give a dot entry ahead of it.
  EXPECT_EQ(Find(machine(), "FULL\\*"), "Z.TXT");
  EXPECT_EQ(Find(machine(), "FULL\\*.*"), "Z.TXT");
}

// A listing as "NAME" and "NAME\" for a directory, in the order given.
std::vector<std::string> Listed(dos::Machine& machine, std::string_view directory,
                                std::size_t limit = 100) {
  std::vector<dos::ListedEntry> entries;
  dos::Error error = machine.ListDirectory(directory, limit, entries);
  if (error != dos::kOk) return {"<error " + std::to_string(error) + ">"};
  std::vector<std::string> names;
  for (const dos::ListedEntry& entry : entries) {
    names.push_back(entry.name + (entry.fDirectory ? "\\" : ""));
  }
  return names;
}

TEST_P(MachineContract, ListsADirectoryWithItsSubdirectoriesMarked) {
  world().MakeFile("main.pas", "x");
  world().MakeFile("Units\\Common.pas", "x");
  world().MakeFile("Units\\Deep\\Obj.obj", "x");
  world().MakeDirectory("Empty");
  using testing::ElementsAre;
  EXPECT_THAT(Listed(machine(), ""), ElementsAre("EMPTY\\", "MAIN.PAS", "UNITS\\"));
  EXPECT_THAT(Listed(machine(), "UNITS"), ElementsAre("COMMON.PAS", "DEEP\\"));
  EXPECT_THAT(Listed(machine(), "UNITS\\DEEP\\"), ElementsAre("OBJ.OBJ"));
  EXPECT_THAT(Listed(machine(), "EMPTY"), ElementsAre());
  EXPECT_THAT(Listed(machine(), "NOWHERE"), ElementsAre("<error 3>"));
  EXPECT_THAT(Listed(machine(), "MAIN.PAS"), ElementsAre("<error 3>"));
}

// Sorted by bytes, and a limit keeps the first in that order, whether the
// machine has looked names up in the directory before or not.
TEST_P(MachineContract, AListingIsSortedByBytesAndALimitKeepsItsFirstEntries) {
  for (const char* name : {"zeta.pas", "Alpha.pas", "_under.pas", "beta.pas", "Mid\\x.pas"}) {
    world().MakeFile(name, "x");
  }
  using testing::ElementsAre;
  for (const char* when : {"not looked at", "looked up in"}) {
    SCOPED_TRACE(when);
    EXPECT_THAT(Listed(machine(), "", 3), ElementsAre("ALPHA.PAS", "BETA.PAS", "MID\\"));
    EXPECT_THAT(Listed(machine(), "", 100),
                ElementsAre("ALPHA.PAS", "BETA.PAS", "MID\\", "ZETA.PAS", "_UNDER.PAS"));
    // A lookup of a name in other case reads the directory on a host.
    EXPECT_EQ(ReadThrough(machine(), "ZETA.PAS"), "x");
  }
}

// For each kind of name, a whole read gives what OpenForRead and ReadFile
// give: the bytes, or the same error; a file that does not fit is left to
// a read through OpenForRead.
TEST_P(MachineContract, AWholeReadGivesWhatOpenForReadReads) {
  world().MakeFile("util.pas", "unit Util;\r\ninterface\r\n");
  world().MakeFile("Lib\\Defs.Inc", "{defs}");
  world().MakeFile("empty.txt", "");
  world().MakeFile("big.txt", std::string(64, 'b'));
  world().MakeDirectory("Src");
  constexpr std::size_t kRoom = 64;
  for (const char* name : {"UTIL.PAS", "LIB\\DEFS.INC", "EMPTY.TXT", "NOFILE.PAS",
                           "NODIR\\DEFS.INC", "SRC", "SRC\\", "LIB\\DEFS.INC\\", "BIG.TXT"}) {
    SCOPED_TRACE(name);
    char buffer[kRoom];
    std::size_t size = 0;
    dos::Error error = machine().ReadWholeFile(name, buffer, kRoom, size);
    dos::Handle handle = -1;
    dos::Error opened = machine().OpenForRead(name, handle);
    if (opened == dos::kOk) machine().CloseFile(handle);
    EXPECT_EQ(error, opened);
    if (error != dos::kOk) continue;
    if (std::string_view(name) == "BIG.TXT") {
      EXPECT_EQ(size, kRoom) << "not read here";
    } else {
      ASSERT_LT(size, kRoom);
      EXPECT_EQ(std::string(buffer, size), ReadThrough(machine(), name));
    }
  }
}

// A file too large for a whole read is read in pieces by name: each from
// its offset, the last one shorter, and none at or past the end, where a
// file that shrank since the piece before ends. A name that is no file to
// read gives no piece at all.
TEST_P(MachineContract, APieceIsReadFromItsOffsetAndNothingPastTheEnd) {
  std::string text;
  for (int i = 0; text.size() < 1000; ++i) text += std::to_string(i) + ",";
  world().MakeFile("Lib\\Big.pas", text);
  world().MakeFile("empty.txt", "");
  world().MakeDirectory("Src");
  constexpr std::size_t kRoom = 300;
  char buffer[kRoom];
  std::string pieces;
  std::size_t size = 0;
  do {
    ASSERT_TRUE(machine().ReadFilePiece("LIB\\BIG.PAS", pieces.size(), buffer, kRoom, size));
    pieces.append(buffer, size);
  } while (size == kRoom && pieces.size() < text.size() + kRoom);
  EXPECT_EQ(pieces, text);
  struct AtEnd {
    const char* name;
    std::uint64_t offset;
  } atEnd[] = {{"LIB\\BIG.PAS", text.size()},
               {"LIB\\BIG.PAS", text.size() + 1},
               {"LIB\\BIG.PAS", std::uint64_t{1} << 40},
               {"EMPTY.TXT", 0}};
  for (const AtEnd& c : atEnd) {
    SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.offset));
    size = 1;
    EXPECT_TRUE(machine().ReadFilePiece(c.name, c.offset, buffer, kRoom, size));
    EXPECT_EQ(size, 0u);
  }
  for (const char* name : {"NOFILE.PAS", "NODIR\\BIG.PAS", "SRC", "SRC\\", "LIB\\BIG.PAS\\",
                           "\\\\SERVER\\SHARE\\BIG.PAS"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(machine().ReadFilePiece(name, 0, buffer, kRoom, size));
    EXPECT_EQ(size, 0u);
  }
}

// Each piece is read as the file holds it then: one that grew since the
// piece before goes on with the new bytes, one that shrank below the offset
// has ended, and one erased gives no piece.
TEST_P(MachineContract, APieceReadsTheFileAsItIsWhenItIsRead) {
  const std::string first(300, 'a');
  world().MakeFile("grows.pas", first + "bb");
  constexpr std::size_t kRoom = 300;
  char buffer[kRoom];
  std::size_t size = 0;
  ASSERT_TRUE(machine().ReadFilePiece("GROWS.PAS", 0, buffer, kRoom, size));
  ASSERT_EQ(std::string(buffer, size), first);
  world().MakeFile("grows.pas", first + std::string(400, 'c'));
  ASSERT_TRUE(machine().ReadFilePiece("GROWS.PAS", kRoom, buffer, kRoom, size));
  EXPECT_EQ(std::string(buffer, size), std::string(300, 'c'));
  world().MakeFile("grows.pas", "short");
  size = 1;
  EXPECT_TRUE(machine().ReadFilePiece("GROWS.PAS", kRoom, buffer, kRoom, size));
  EXPECT_EQ(size, 0u);
  ASSERT_EQ(machine().EraseFile("GROWS.PAS"), dos::kOk);
  EXPECT_FALSE(machine().ReadFilePiece("GROWS.PAS", 0, buffer, kRoom, size));
}

// A name that begins with two separators is a network path, or on Windows
// a pipe or a raw path: DOS without a network has none, and no machine looks
// one up, not even where the host would read it from its root, as POSIX
// reads "//WORK" as "/WORK".
TEST_P(MachineContract, NetworkPathsAreNeverLookedUp) {
  world().MakeFile("Lib\\Defs.Inc", "x");
  std::string below;
  ASSERT_EQ(machine().CurrentDirectory(machine().CurrentDrive(), below), dos::kOk);
  const std::string fromRoot = "\\" + below + (below.empty() ? "" : "\\") + "LIB\\DEFS.INC";
  ASSERT_EQ(ReadThrough(machine(), fromRoot), "x");
  const std::string names[] = {"\\" + fromRoot, "/" + fromRoot,   "\\\\SERVER\\SHARE\\X.PAS",
                               "//.PAS",        "\\\\.\\PIPE\\X", "\\\\?\\C:\\X.PAS"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    dos::Handle handle = -1;
    EXPECT_EQ(machine().OpenForRead(name, handle), dos::kPathNotFound);
    char buffer[16];
    std::size_t size = 0;
    EXPECT_EQ(machine().ReadWholeFile(name, buffer, sizeof buffer, size), dos::kPathNotFound);
    EXPECT_EQ(FindError(machine(), name), dos::kPathNotFound);
    EXPECT_FALSE(machine().IsSameFile(name, name));
  }
  const std::string directory = "\\" + fromRoot.substr(0, fromRoot.rfind('\\'));
  EXPECT_THAT(Listed(machine(), directory), testing::ElementsAre("<error 3>"));
}

TEST_P(MachineContract, CurrentDirectoryNamesTheDirectoryBelowTheRoot) {
  char drive = machine().CurrentDrive();
  ASSERT_GE(drive, 'A');
  ASSERT_LE(drive, 'Z');
  std::string path;
  ASSERT_EQ(machine().CurrentDirectory(drive, path), dos::kOk);
  // A fatal check, because front and back of an empty string are undefined.
  ASSERT_FALSE(path.empty());
  // The path comes without drive, leading "\" or closing "\", so callers add these themselves, as
  // is done for the full name below.
  EXPECT_NE(path.front(), '\\');
  EXPECT_NE(path.back(), '\\');
  EXPECT_EQ(path.find('/'), std::string::npos);

  // The full name made from it reaches the same files as a relative name.
  world().MakeFile("main.pas", "program Main;");
  // With drive C and path TMP\W this gives C:\TMP\W\MAIN.PAS.
  std::string fullName = std::string(1, drive) + ":\\" + path + "\\MAIN.PAS";
  EXPECT_EQ(ReadThrough(machine(), fullName), "program Main;");
  EXPECT_EQ(Find(machine(), fullName), "MAIN.PAS");
  // A drive with no "\" after the colon means that drive's current directory, so this is still a
  // relative name.
  EXPECT_EQ(Find(machine(), std::string(1, drive) + ":MAIN.PAS"), "MAIN.PAS");
}

}  // namespace
}  // namespace contract
