// DOS names on a case-sensitive file system: which host file a name reaches,
// what a directory search finds, and the errors of names that lead nowhere.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/dos_rules.h"
#include "platform/posix/directory_cache.h"
#include "platform/posix/dos_names.h"
#include "platform/posix_world.h"

namespace posix_test {
namespace {

using dos::posix::DirectoryMatch;
using testing::ElementsAreArray;

class PosixNames : public testing::Test {
 protected:
  void SetUp() override {
    world_.MakeFile("Src/Lib/Defs.Inc", "defs");
    world_.MakeFile("Src/main.pas", "main");
    world_.MakeFile("pick/Util.pas", "1");
    world_.MakeFile("pick/util.pas", "2");
    world_.MakeFile("pick/uTil.PAS", "3");
    // Alike in their first eight letters, whatever their case.
    world_.MakeFile("pick/LongName_b.pas", "4");
    world_.MakeFile("pick/longname_a.pas", "5");
    world_.MakeFile("pick/LONGNAME_B.PAS", "6");
  }
  // The name functions, through the directories the world's machine has read.
  std::string HostPath(std::string_view dosName) {
    return dos::posix::HostPath(world_.Posix().Listings(), dosName);
  }
  dos::Error MatchEntries(std::string_view dosPattern, std::vector<DirectoryMatch>& matches) {
    return dos::posix::MatchEntries(world_.Posix().Listings(), dosPattern, matches);
  }

  PosixWorld world_;
};

TEST_F(PosixNames, EachComponentIsFoundWhateverItsCase) {
  struct Case {
    std::string dos;
    std::string host;
  } cases[] = {
      {"SRC\\LIB\\DEFS.INC", "Src/Lib/Defs.Inc"},
      {"src\\lib\\defs.inc", "Src/Lib/Defs.Inc"},
      {"Src\\MAIN.PAS", "Src/main.pas"},
      // An exact match wins; without one the first by bytes ("U" < "u").
      {"PICK\\util.pas", "pick/util.pas"},
      {"PICK\\uTil.PAS", "pick/uTil.PAS"},
      {"PICK\\UTIL.PAS", "pick/Util.pas"},
      {"PICK\\utIL.pas", "pick/Util.pas"},
      {"PICK\\LONGNAME_A.PAS", "pick/longname_a.pas"},
      {"PICK\\longname_b.pas", "pick/LONGNAME_B.PAS"},
      {"PICK\\LongName_b.pas", "pick/LongName_b.pas"},
      // What matches nothing stays as written, and so does all below it.
      {"SRC\\NEW.PAS", "Src/NEW.PAS"},
      {"SRC\\NEWDIR\\LIB\\DEFS.INC", "Src/NEWDIR/LIB/DEFS.INC"},
      {".\\SRC\\..\\SRC\\MAIN.PAS", "./Src/../Src/main.pas"},
      {"SRC\\", "Src/"},
      {"SRC\\\\MAIN.PAS", "Src/main.pas"},
      // A drive is dropped: with a backslash the name starts at the root.
      {"C:SRC\\MAIN.PAS", "Src/main.pas"},
      {"x:src\\main.pas", "Src/main.pas"},
      {"C:\\", "/"},
      {"C:" + DosPathOf(world_.Root()) + "\\SRC\\LIB\\DEFS.INC",
       world_.Root() + "/Src/Lib/Defs.Inc"},
      {"D:" + DosPathOf(world_.Root()) + "\\PICK\\UTIL.PAS", world_.Root() + "/pick/Util.pas"},
      // An ASCIIZ name ends at its NUL.
      {std::string("SRC\\MAIN.PAS\0junk", 17), "Src/main.pas"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dos);
    EXPECT_EQ(HostPath(c.dos), c.host);
  }
}

// While a directory is being read, a name is asked of the disk in its
// spellings: the answer is the one the listing gives, and a name of too
// many spellings is left to the listing.
TEST_F(PosixNames, TheSpellingsAskedOfTheDiskFindWhatTheListingFinds) {
  for (const char* file : {"few/u1.pas", "few/U1.pas", "few/u1.PAS", "few/d2.PAS", "few/D2.pas"}) {
    world_.MakeFile(file, "x");
  }
  world_.MakeSymlink("nowhere", "few/g3.pas");
  world_.MakeDirectory("few/S4");
  std::string few = world_.Root() + "/few";
  for (std::string name : {"U1.PAS", "u1.pas", "u1.PAS", "U1.pas", "d2.pas", "D2.PAS", "D2.pas",
                           "G3.PAS", "s4", "S4", "n5.pas", "7"}) {
    SCOPED_TRACE(name);
    std::optional<std::optional<std::string>> asked = dos::posix::FindBySpellings(few, name);
    ASSERT_TRUE(asked.has_value());
    dos::posix::DirectoryCache listings;
    EXPECT_EQ(*asked, listings.FindFolded(few, name));
  }
  // Six letters: 64 spellings, more than are asked.
  EXPECT_FALSE(dos::posix::FindBySpellings(few, "ABC1.PAS").has_value());
  EXPECT_FALSE(dos::posix::FindBySpellings(world_.Root() + "/nodir", "A.PAS").has_value());
  EXPECT_FALSE(dos::posix::FindBySpellings(few, "").has_value());
}

TEST_F(PosixNames, OnlyAsciiLettersIgnoreCase) {
  world_.MakeFile("caf\xC3\xA9.txt", "x");
  EXPECT_EQ(HostPath("CAF\xC3\xA9.TXT"), "caf\xC3\xA9.txt");
  EXPECT_EQ(HostPath("CAF\xC3\x89.TXT"), "CAF\xC3\x89.TXT");  // É is no match for é
}

TEST_F(PosixNames, FilesMadeAndErasedByTheLayerAreSeenByLaterLookups) {
  dos::Machine& machine = world_.Machine();
  // The listing of pick/ is read here, before the new file exists.
  ASSERT_EQ(HostPath("PICK\\NOTHERE.TXT"), "pick/NOTHERE.TXT");
  dos::Handle handle = -1;
  ASSERT_EQ(machine.CreateForWrite("PICK\\Fresh.Txt", handle), dos::kOk);
  ASSERT_EQ(machine.CloseFile(handle), dos::kOk);
  EXPECT_EQ(HostPath("PICK\\FRESH.TXT"), "pick/Fresh.Txt");
  std::string entry;
  EXPECT_EQ(machine.FindFirst("PICK\\F*", dos::kAnyAttribute, entry), dos::kOk);
  EXPECT_EQ(entry, "FRESH.TXT");

  ASSERT_EQ(machine.EraseFile("pick\\fresh.txt"), dos::kOk);
  EXPECT_EQ(world_.ReadBack("pick/Fresh.Txt"), "<missing>");
  EXPECT_EQ(HostPath("PICK\\FRESH.TXT"), "pick/FRESH.TXT");
  EXPECT_EQ(machine.FindFirst("PICK\\F*", dos::kAnyAttribute, entry), dos::kNoMoreFiles);

  // Creating over an existing file of another case keeps its name.
  ASSERT_EQ(machine.CreateForWrite("SRC\\LIB\\DEFS.INC", handle), dos::kOk);
  ASSERT_EQ(machine.WriteFile(handle, "new", 3), dos::kOk);
  ASSERT_EQ(machine.CloseFile(handle), dos::kOk);
  EXPECT_EQ(world_.ReadBack("Src/Lib/Defs.Inc"), "new");
  EXPECT_EQ(world_.ReadBack("Src/Lib/DEFS.INC"), "<missing>");
}

// The directories read belong to one machine, as to one run: what another
// program lays out after a directory was read is not seen by the machine
// that read it (the listing answers, not the disk), and is by the next one.
TEST_F(PosixNames, EachMachineReadsTheDirectoriesAfresh) {
  ASSERT_EQ(HostPath("PICK\\LATE.PAS"), "pick/LATE.PAS");  // pick/ is read here
  world_.MakeFile("pick/Late.pas", "late");
  dos::Handle handle = -1;
  EXPECT_EQ(world_.Machine().OpenForRead("PICK\\LATE.PAS", handle), dos::kFileNotFound);
  world_.SetParameters({});  // the next run, on a machine of its own
  EXPECT_EQ(HostPath("PICK\\LATE.PAS"), "pick/Late.pas");
  ASSERT_EQ(world_.Machine().OpenForRead("PICK\\LATE.PAS", handle), dos::kOk);
  EXPECT_EQ(world_.Machine().CloseFile(handle), dos::kOk);
}

std::vector<std::string> Hosts(const std::vector<DirectoryMatch>& matches) {
  std::vector<std::string> hosts;
  for (const DirectoryMatch& m : matches) hosts.push_back(m.hostPath + " " + m.dosName);
  return hosts;
}

// The part before the first wildcard narrows the search to the names that
// begin with it in any letter case; what lies around that run never matches.
TEST_F(PosixNames, APatternWithAPrefixFindsItsMatchesInAnyCase) {
  for (const char* name :
       {"AL", "Alpha.pas", "alpine.PAS", "ALZ", "ak.pas", "am.pas", "beta.pas", "a"}) {
    world_.MakeFile(std::string("pre/") + name, "");
  }
  struct Case {
    const char* pattern;
    std::vector<std::string> found;
  } cases[] = {
      {"PRE\\AL*", {"AL", "ALZ", "Alpha.pas", "alpine.PAS"}},
      {"PRE\\al*.PAS", {"Alpha.pas", "alpine.PAS"}},
      {"PRE\\ALP?NE.PAS", {"alpine.PAS"}},
      {"PRE\\A?", {"AL"}},  // "?" is one character, never none
      {"PRE\\?L*", {"AL", "ALZ", "Alpha.pas", "alpine.PAS"}},
      {"PRE\\ALPHA.PA?", {"Alpha.pas"}},
      {"PRE\\ALQ*", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    std::vector<DirectoryMatch> matches;
    dos::Error error = MatchEntries(c.pattern, matches);
    EXPECT_EQ(error, c.found.empty() ? dos::kNoMoreFiles : dos::kOk);
    std::vector<std::string> found;
    for (const DirectoryMatch& m : matches) found.push_back(m.hostPath.substr(4));
    EXPECT_EQ(found, c.found);
  }
}

TEST_F(PosixNames, ASearchListsEntriesOfEveryKindInByteOrder) {
  world_.MakeDirectory("kinds/Sub.pas");
  world_.MakeFile("kinds/b.PAS", "x");
  world_.MakeFile("kinds/A.pas", "x");
  world_.MakeSymlink("nowhere", "kinds/dangling.pas");
  world_.MakeSymlink("A.pas", "kinds/link.pas");
  ASSERT_EQ(mkfifo("kinds/pipe.pas", 0644), 0);
  world_.MakeFile("kinds/other.inc", "x");
  world_.MakeFile("kinds/.hidden.pas", "x");

  std::vector<DirectoryMatch> matches;
  ASSERT_EQ(MatchEntries("KINDS\\*.PAS", matches), dos::kOk);
  EXPECT_THAT(Hosts(matches), ElementsAreArray({
                                  "kinds/.hidden.pas .HIDDEN.PAS",
                                  "kinds/A.pas A.PAS",
                                  "kinds/Sub.pas SUB.PAS",
                                  "kinds/b.PAS B.PAS",
                                  "kinds/dangling.pas DANGLING.PAS",
                                  "kinds/link.pas LINK.PAS",
                                  "kinds/pipe.pas PIPE.PAS",
                              }));
  // A plain name is one lookup: a dangling link is present too.
  ASSERT_EQ(MatchEntries("KINDS\\DANGLING.PAS", matches), dos::kOk);
  EXPECT_THAT(Hosts(matches), ElementsAreArray({"kinds/dangling.pas DANGLING.PAS"}));
  EXPECT_EQ(MatchEntries("KINDS\\NONE.PAS", matches), dos::kFileNotFound);
  EXPECT_EQ(MatchEntries("KINDS\\*.NONE", matches), dos::kNoMoreFiles);
  EXPECT_EQ(MatchEntries("NOKINDS\\*.PAS", matches), dos::kPathNotFound);
  EXPECT_EQ(MatchEntries("KINDS\\A.PAS\\*", matches), dos::kPathNotFound);
  EXPECT_TRUE(matches.empty());
}

TEST(PosixWildcards, StarAndQuestionMarkMatchTheWholeName) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*", "a", true},
      {"*", ".", true},
      {"*.PAS", "main.pas", true},
      {"*.PAS", "main.pasx", false},
      {"*.*", "README", false},
      {"*.*", "a.b.c", true},
      {"M*N.P?S", "MAIN.PAS", true},
      {"M*N.P?S", "MAIN.PS", false},
      {"?", "", false},
      {"??", "a", false},
      {"*A*A*", "banana", true},
      {"*a*b", "aaaaaaab", true},
      {"*a*b", "aaaaaaa", false},
      {"", "", true},
      {"", "a", false},
      {"***", "", true},
      {"UTIL.PAS", "util.pas", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " / " + c.name);
    EXPECT_EQ(dos::WildcardMatch(c.pattern, c.name), c.match);
  }
}

// An open tries the name as written before it looks through the directory:
// it reaches the file HostPath names, and a search finds that file too. A
// link that leads nowhere, named as written, is missing: not taken for an
// entry that differs from it in case.
TEST_F(PosixNames, AnOpenAndASearchReachTheFileHostPathNames) {
  world_.MakeSymlink("nowhere", "pick/utIl.pas");
  dos::Machine& machine = world_.Machine();
  struct Case {
    const char* name;
    const char* bytes;  // nullptr: missing
  } cases[] = {
      {"PICK\\util.pas", "2"},     {"PICK\\uTil.PAS", "3"},        {"PICK\\UTIL.PAS", "1"},
      {"pick\\UTIL.pas", "1"},     {"SRC\\LIB\\DEFS.INC", "defs"}, {"PICK\\utIl.pas", nullptr},
      {"PICK\\NONE.PAS", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dos::Handle handle = -1;
    std::string entry;
    if (c.bytes == nullptr) {
      EXPECT_EQ(machine.OpenForRead(c.name, handle), dos::kFileNotFound);
      continue;
    }
    ASSERT_EQ(machine.OpenForRead(c.name, handle), dos::kOk);
    char buffer[16];
    std::size_t got = 0;
    EXPECT_EQ(machine.ReadFile(handle, buffer, sizeof buffer, got), dos::kOk);
    EXPECT_EQ(std::string(buffer, got), c.bytes);
    machine.CloseFile(handle);
    ASSERT_EQ(machine.FindFirst(c.name, dos::kAnyAttribute, entry), dos::kOk);
    EXPECT_EQ(entry, dos::UpperName(HostPath(c.name).substr(HostPath(c.name).rfind('/') + 1)));
  }
}

TEST_F(PosixNames, NamesThatLeadNowhereAreMissingPaths) {
  world_.MakeSymlink("loop", "loop");
  dos::Machine& machine = world_.Machine();
  struct Case {
    const char* name;
    dos::Error error;
  } cases[] = {
      {"SRC\\MAIN.PAS\\X.PAS", dos::kPathNotFound},  // ENOTDIR
      {"LOOP\\X.PAS", dos::kPathNotFound},           // ELOOP
      {"SRC\\NOFILE.PAS", dos::kFileNotFound},
      {"LOOP", dos::kPathNotFound},  // the link itself can be erased: last
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dos::Handle handle = -1;
    EXPECT_EQ(machine.OpenForRead(c.name, handle), c.error);
    EXPECT_EQ(machine.EraseFile(c.name), c.name == std::string("LOOP") ? dos::kOk : c.error);
  }
  std::string longName(5000, 'A');
  dos::Handle handle = -1;
  EXPECT_EQ(machine.OpenForRead(longName, handle), dos::kPathNotFound);  // ENAMETOOLONG
}

TEST_F(PosixNames, AFifoWithoutAWriterIsEmptyAndOneWithAWriterIsReadToItsEnd) {
  ASSERT_EQ(mkfifo("pipe.pas", 0644), 0);
  dos::Machine& machine = world_.Machine();
  dos::Handle handle = -1;
  ASSERT_EQ(machine.OpenForRead("PIPE.PAS", handle), dos::kOk);
  char buffer[16];
  std::size_t got = 99;
  EXPECT_EQ(machine.ReadFile(handle, buffer, sizeof buffer, got), dos::kOk);
  EXPECT_EQ(got, 0u);  // no writer: the end of the file

  // A writer that pauses before it writes: the read waits for its bytes,
  // and the end comes only when it closes.
  int writer = open("pipe.pas", O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  std::thread pausing([writer] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(write(writer, "uses", 4), 4);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    close(writer);
  });
  EXPECT_EQ(machine.ReadFile(handle, buffer, sizeof buffer, got), dos::kOk);
  EXPECT_EQ(std::string(buffer, got), "uses");
  EXPECT_EQ(machine.ReadFile(handle, buffer, sizeof buffer, got), dos::kOk);
  EXPECT_EQ(got, 0u);
  pausing.join();
  EXPECT_EQ(machine.CloseFile(handle), dos::kOk);
}

}  // namespace
}  // namespace posix_test
