/*
 * Checks which file a program name leads to, given the current directory, the PATH text and the
 * files on the simulated disk. Each case lays out a machine, calls the search directly without a
 * run of the tool, and compares the path returned, where empty text means not found. Many cases
 * also place a second program where a wrong rule would find it, so the result tells which rule was
 * applied. Separate tests cover DOS's limits on lengths, a machine with longer paths, and the
 * choice of the PATH entry in the environment.
 */
#include "pack/program_search.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pack_fixture.h"

namespace talypack {
namespace {

using dos::sim::SimulatedDos;

class ProgramSearch : public PackFixture {};

// "C:\" and eight directories of seven letters: 67 characters with the "\".
std::string Dir67() {
  std::string dir = "C:\\";
  for (int i = 0; i < 8; ++i) dir += "ABCDEFG\\";
  return dir;
}

TEST_F(ProgramSearch, StartDirectoryThenPathInOrder) {
  // One search: setUp lays out the machine, name is what is asked for, and expected is the exact
  // path returned, letter case included.
  struct Case {
    const char* label;
    std::function<void(SimulatedDos&)> setUp;
    const char* name;
    std::string expected;
  };
  auto inWork = [](SimulatedDos& m) { m.SetCurrentDirectory('C', "WORK"); };
  const Case cases[] = {
      {"found in the current directory",
       [&](SimulatedDos& m) {
         inWork(m);
         m.AddFile("C:\\WORK\\PKZIP.EXE", "");
       },
       "PKZIP", "C:\\WORK\\PKZIP.EXE"},
      {"at the root there is no second backslash",
       [](SimulatedDos& m) { m.AddFile("C:\\PKZIP.EXE", ""); }, "PKZIP", "C:\\PKZIP.EXE"},
      {".COM before .EXE in one directory",
       [&](SimulatedDos& m) {
         inWork(m);
         m.AddFiles({{"C:\\WORK\\PKZIP.EXE", ""}, {"C:\\WORK\\PKZIP.COM", ""}});
       },
       "PKZIP", "C:\\WORK\\PKZIP.COM"},
      {".EXE before .BAT in one directory",
       [&](SimulatedDos& m) {
         inWork(m);
         m.AddFiles({{"C:\\WORK\\PKZIP.BAT", ""}, {"C:\\WORK\\PKZIP.EXE", ""}});
       },
       "PKZIP", "C:\\WORK\\PKZIP.EXE"},
      {"the current directory's .BAT before an .EXE on PATH",
       [&](SimulatedDos& m) {
         inWork(m);
         m.AddFiles({{"C:\\WORK\\PKZIP.BAT", ""}, {"C:\\UTIL\\PKZIP.EXE", ""}});
         m.SetEnvironment({"PATH=C:\\UTIL"});
       },
       "PKZIP", "C:\\WORK\\PKZIP.BAT"},
      {"the directory as written in PATH, the name as listed",
       [&](SimulatedDos& m) {
         inWork(m);
         // The first PATH entry exists but lacks the program, so the search has to move on to the
         // second.
         m.AddDirectory("C:\\DOS");
         m.AddFile("C:\\UTIL\\PKZIP.EXE", "");
         m.SetEnvironment({"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\DOS;c:\\util"});
       },
       "PKZIP", "c:\\util\\PKZIP.EXE"},
      {"a name asked in lower case comes back as listed",
       [&](SimulatedDos& m) {
         inWork(m);
         m.AddFile("C:\\WORK\\PKZIP.EXE", "");
       },
       "pkzip", "C:\\WORK\\PKZIP.EXE"},
      {"a PATH entry ending in a backslash gets no second one",
       [&](SimulatedDos& m) {
         inWork(m);
         m.AddFile("C:\\UTIL\\PKZIP.EXE", "");
         m.SetEnvironment({"PATH=C:\\UTIL\\;"});
       },
       "PKZIP", "C:\\UTIL\\PKZIP.EXE"},
      {"a ; at the end of PATH adds no empty entry (the root is not probed)",
       [&](SimulatedDos& m) {
         inWork(m);
         m.AddDirectory("C:\\UTIL");
         // The program at the root is the trap: an empty entry after the last semicolon would find
         // it as \PKZIP.EXE.
         m.AddFile("C:\\PKZIP.EXE", "");
         m.SetEnvironment({"PATH=C:\\UTIL\\;"});
       },
       "PKZIP", ""},
      {"an empty PATH entry is the root of the current drive, probed first",
       [&](SimulatedDos& m) {
         inWork(m);
         m.AddFiles({{"C:\\PKZIP.EXE", ""}, {"C:\\UTIL\\PKZIP.EXE", ""}});
         m.SetEnvironment({"PATH=;C:\\UTIL"});
       },
       "PKZIP", "\\PKZIP.EXE"},
      {"the extension asked for plays no part",
       [&](SimulatedDos& m) {
         inWork(m);
         // Asking for PKZIP.EXE still gives the .COM, because the extension is dropped and the
         // usual order is tried.
         m.AddFiles({{"C:\\WORK\\PKZIP.EXE", ""}, {"C:\\WORK\\PKZIP.COM", ""}});
       },
       "PKZIP.EXE", "C:\\WORK\\PKZIP.COM"},
      {"a name with a directory is looked for there first",
       [&](SimulatedDos& m) {
         inWork(m);
         m.AddFiles({{"C:\\WORK\\PKZIP.EXE", ""}, {"D:\\TOOLS\\PKZIP.EXE", ""}});
       },
       "D:\\TOOLS\\PKZIP", "D:\\TOOLS\\PKZIP.EXE"},
      {"a name with a directory skips the current directory, but not PATH",
       [&](SimulatedDos& m) {
         inWork(m);
         m.AddDirectory("D:\\TOOLS");
         // The copy in the current directory must be passed over, although the directory named
         // holds no program.
         m.AddFiles({{"C:\\WORK\\PKZIP.EXE", ""}, {"C:\\UTIL\\PKZIP.EXE", ""}});
         m.SetEnvironment({"PATH=C:\\UTIL"});
       },
       "D:\\TOOLS\\PKZIP", "C:\\UTIL\\PKZIP.EXE"},
      {"a drive alone means its root, not its current directory",
       [&](SimulatedDos& m) {
         m.SetCurrentDirectory('D', "SUB");
         // The .COM in D:'s current directory would win by extension if D: meant that directory;
         // only the root's .EXE may come back.
         m.AddFiles({{"D:\\SUB\\PKZIP.COM", ""}, {"D:\\PKZIP.EXE", ""}});
       },
       "D:PKZIP", "D:\\PKZIP.EXE"},
      {"a directory named like the program counts as found",
       [&](SimulatedDos& m) {
         inWork(m);
         m.AddDirectory("C:\\WORK\\PKZIP.COM");
         m.AddFile("C:\\WORK\\PKZIP.EXE", "");
       },
       "PKZIP", "C:\\WORK\\PKZIP.COM"},
      {"a hidden program file counts as found",
       [&](SimulatedDos& m) {
         inWork(m);
         m.AddFile("C:\\WORK\\PKZIP.EXE", "");
         m.SetAttributes("C:\\WORK\\PKZIP.EXE", dos::sim::kHidden | dos::sim::kSystem);
       },
       "PKZIP", "C:\\WORK\\PKZIP.EXE"},
      {"no PATH and nothing in the start directory", inWork, "PKZIP", ""},
      {"PATH defined as empty text",
       [&](SimulatedDos& m) {
         inWork(m);
         // Would be found if an empty PATH were taken as one empty entry, which means the root.
         m.AddFile("C:\\PKZIP.EXE", "");
         m.SetEnvironment({"PATH="});
       },
       "PKZIP", ""},
      {"an entry written Path= is not seen",
       [&](SimulatedDos& m) {
         inWork(m);
         m.AddFile("C:\\UTIL\\PKZIP.EXE", "");
         m.SetEnvironment({"Path=C:\\UTIL"});
       },
       "PKZIP", ""},
      {"a drive that is not ready counts as not found, and the search goes on",
       [&](SimulatedDos& m) {
         inWork(m);
         m.AddDrive('A');
         m.SetDriveNotReady('A');
         m.AddFile("C:\\UTIL\\PKZIP.EXE", "");
         m.SetEnvironment({"PATH=A:\\;C:\\UTIL"});
       },
       "PKZIP", "C:\\UTIL\\PKZIP.EXE"},
      {"a PATH entry of more than 67 characters is probed as its first 67",
       [&](SimulatedDos& m) {
         inWork(m);
         // The first 67 characters of the entry are exactly Dir67(), closing backslash included,
         // so the program there is found although the entry goes on with MORE\DIRS.
         m.AddFile(Dir67() + "PKZIP.EXE", "");
         m.SetEnvironment({"PATH=" + Dir67() + "MORE\\DIRS;C:\\UTIL"});
       },
       "PKZIP", Dir67() + "PKZIP.EXE"},
      {"the entry after an overlong one is still taken whole",
       [&](SimulatedDos& m) {
         inWork(m);
         // The cut entry names a directory that exists but is empty. The rest of the entry,
         // MORE\DIRS, must be skipped up to the semicolon, or it would be taken for an entry of
         // its own.
         m.AddDirectory(Dir67().substr(0, 66));
         m.AddFile("C:\\UTIL\\PKZIP.EXE", "");
         m.SetEnvironment({"PATH=" + Dir67() + "MORE\\DIRS;C:\\UTIL"});
       },
       "PKZIP", "C:\\UTIL\\PKZIP.EXE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Fresh();
    c.setUp(machine());
    EXPECT_EQ(FindProgram(machine(), c.name).Str(), c.expected);
  }
}

TEST_F(ProgramSearch, OnlyTheFirst255CharactersOfPathAreSearched) {
  // Entries that name nothing up to character 248, then C:\UTILITY, cut by
  // the 255 limit to C:\UTI; the rest of the 300 characters is never seen.
  std::string path;
  while (path.size() < 240) path += "C:\\NONE;";
  // Thirty entries of 8 characters make 240; eight X characters fill up to 248. The semicolon then
  // stands at index 248 and C:\UTILITY starts at 249, so a limit of 255 leaves six of its
  // characters, C:\UTI.
  path.resize(248, 'X');
  path += ";C:\\UTILITY;C:\\LATER";
  while (path.size() < 300) path += ";C:\\LATER";
  ASSERT_EQ(path.substr(0, 255).substr(249), "C:\\UTI");
  struct Case {
    const char* label;
    const char* program;
    std::string expected;
  };
  // Each row puts one program on the disk, so a result shows that its directory was probed and an
  // empty one that it was not. C:\LATER first starts at index 260, past the limit.
  const Case cases[] = {
      {"the cut entry is probed", "C:\\UTI\\PKZIP.EXE", "C:\\UTI\\PKZIP.EXE"},
      {"the entry as written beyond the cut is not", "C:\\UTILITY\\PKZIP.EXE", ""},
      {"entries beyond 255 characters are not", "C:\\LATER\\PKZIP.EXE", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Fresh();
    machine().SetEnvironment({"PATH=" + path});
    machine().SetCurrentDirectory('C', "WORK");
    machine().AddFile(c.program, "");
    EXPECT_EQ(FindProgram(machine(), "PKZIP").Str(), c.expected);
  }
}

// A machine whose paths are longer than DOS's holds a directory as long as
// a text (255 characters) and PATH whole; what does not fit is skipped,
// never probed cut.
TEST_F(ProgramSearch, AHostHoldsLongPathsWholeAndSkipsWhatDoesNotFit) {
  // The cast of -1 gives the largest value std::size_t can hold, which works as no limit at all.
  constexpr dos::PathCapacities kHost = {255, static_cast<std::size_t>(-1), 255, 255, false};
  // "C:\" and directories of seven letters, n of them.
  auto deep = [](int n) {
    std::string dir = "C:\\";
    for (int i = 0; i < n; ++i) dir += "ABCDEFG\\";
    return dir;
  };
  // The same below the root, as a current directory.
  auto below = [&](int n) {
    std::string dir = deep(n);
    return dir.substr(3, dir.size() - 4);
  };
  // Stops at 38 entries, 304 characters, and ends in a semicolon, so text appended to it starts an
  // entry of its own beyond the 255 mark.
  std::string path300;
  while (path300.size() < 300) path300 += "C:\\NONE;";
  struct Case {
    const char* label;
    std::function<void(SimulatedDos&)> setUp;
    std::string expected;
  };
  // deep(n) has 3 + 8n characters: deep(10) is 83 and deep(8) is 67, the point where DOS's limit
  // would cut it, so a program waits there to expose a cut. deep(35) is 283, more than a text
  // holds, and deep(31), at 251, is the last whole directory that would fit; neither may be
  // returned.
  const Case cases[] = {
      {"a current directory of 83 characters is probed whole, not its parent",
       [&](SimulatedDos& m) {
         m.SetCurrentDirectory('C', below(10));
         m.AddFiles({{deep(10) + "PKZIP.EXE", ""}, {deep(8) + "PKZIP.EXE", ""}});
       },
       deep(10) + "PKZIP.EXE"},
      {"a current directory beyond a text is skipped for PATH",
       [&](SimulatedDos& m) {
         m.SetCurrentDirectory('C', below(35));
         m.AddFiles({{deep(35) + "PKZIP.EXE", ""},
                     {deep(31) + "PKZIP.EXE", ""},
                     {"C:\\UTIL\\PKZIP.EXE", ""}});
         m.SetEnvironment({"PATH=C:\\UTIL"});
       },
       "C:\\UTIL\\PKZIP.EXE"},
      {"a PATH entry of 83 characters is probed whole",
       [&](SimulatedDos& m) {
         m.AddFiles({{deep(10) + "PKZIP.EXE", ""}, {deep(8) + "PKZIP.EXE", ""}});
         m.SetEnvironment({"PATH=" + deep(10)});
       },
       deep(10) + "PKZIP.EXE"},
      {"a directory whose candidate passes 255 characters is skipped",
       [&](SimulatedDos& m) {
         // 252 characters with the "\": PKZIP.EXE would make it 261.
         std::string dir = deep(30) + "ABCDEFGH\\";
         m.AddFiles({{dir + "PKZIP.EXE", ""}, {"C:\\UTIL\\PKZIP.EXE", ""}});
         m.SetEnvironment({"PATH=" + dir + ";C:\\UTIL"});
       },
       "C:\\UTIL\\PKZIP.EXE"},
      {"PATH is read beyond 255 characters",
       [&](SimulatedDos& m) {
         m.AddFile("C:\\LAST\\PKZIP.EXE", "");
         m.SetEnvironment({"PATH=" + path300 + "C:\\LAST"});
       },
       "C:\\LAST\\PKZIP.EXE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Fresh();
    // Comes after Fresh, which replaces the machine and its capacities, and before the row lays
    // out its long paths.
    machine().SetCapacities(kHost);
    c.setUp(machine());
    EXPECT_EQ(FindProgram(machine(), "PKZIP").Str(), c.expected);
  }
}

TEST_F(ProgramSearch, PathIsTheFirstEntryNamedPathInUpperCase) {
  // The near misses stand ahead of the real entry: XPATH ends in the name, path differs in case,
  // and PATHS begins with it. The second PATH checks that the first match is kept.
  machine().SetEnvironment(
      {"XPATH=C:\\A", "path=C:\\B", "PATHS=C:\\C", "PATH=C:\\DOS", "PATH=C:\\LATE"});
  // Every directory named holds the program, so a wrong match returns a different path instead of
  // nothing.
  for (const char* dir : {"A", "B", "C", "DOS", "LATE"}) {
    machine().AddFile(std::string("C:\\") + dir + "\\PKZIP.EXE", "");
  }
  EXPECT_EQ(FindProgram(machine(), "PKZIP").Str(), "C:\\DOS\\PKZIP.EXE");
}

}  // namespace
}  // namespace talypack
