// The archiver hand-off through the built binary: a real child found on the
// host's PATH, its arguments, the list file it sees, the search order; a
// real ZIP from Info-ZIP zip. How its end shows in the tool's exit code is
// the Endings table's (robustness_test.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace e2e {
namespace {

using LineList = std::vector<std::string>;

// An unreadable fixture gives an empty string rather than a failure here, so a wrong name shows
// only later, in the checks of the run that used it.
std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(TALYPACK_SOURCE_DIR) + "/tests/e2e/fixtures/" + name);
  std::ostringstream script;
  script << in.rdbuf();
  return script.str();
}

// The stand-in at the relative path, with the run bit unless told otherwise.
void Install(const TempTree& tree, const std::string& relative,
             const std::string& fixture = "recording_pkzip.sh", mode_t mode = 0755) {
  // The file has to exist before its mode can be set, so the write comes first.
  tree.Write(relative, Fixture(fixture));
  tree.Chmod(relative, mode);
}

std::string HostPath(const TempTree& tree, std::initializer_list<const char*> dirs) {
  std::string path = "PATH=";
  for (const char* dir : dirs) path += tree.PathOf(dir) + ":";
  return path + "/usr/bin:/bin";
}

// The message of a failed run stands just above the eight closing lines, hence the ninth line from
// the end. With exactly nine lines that is the first one; with fewer, the placeholder makes the
// comparison fail instead of indexing out of range.
std::string FailMessage(const std::string& out) {
  LineList lines = Lines(out);
  return lines.size() >= 9 ? lines[lines.size() - 9] : "<too short>";
}

TEST(PackArchiver, RunsPkzipWithTheArgumentsAndErasesTheList) {
  struct Case {
    std::vector<std::string> args;
    std::string recorded;
  };
  // The recorded text holds one argument per line. A quoted group split over two arguments and the
  // arguments after "--" must reach the archiver alike, without the quotes, the "--" or the tool's
  // own /t.
  const Case cases[] = {
      {{"main"}, "MAIN\n@TALYPACK.DAT\n"},
      {{"main", "\"-ex", "-r\""}, "MAIN\n@TALYPACK.DAT\n-ex\n-r\n"},
      {{"main", "/t", "--", "-ex", "-r"}, "MAIN\n@TALYPACK.DAT\n-ex\n-r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.recorded);
    TempTree tree;
    tree.Write("MAIN.PAS", "{$I DEFS.INC}\r\n");
    tree.Write("DEFS.INC", "");
    tree.Write("MAIN.TPU", "");
    Install(tree, "bin/PKZIP.EXE");
    RunResult run = RunTalypack(tree.Path(), c.args, {HostPath(tree, {"bin"})});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(tree.Read("pkzip.args"), c.recorded);
    EXPECT_EQ(tree.Read("pkzip.program"), tree.PathOf("bin/PKZIP.EXE") + "\n");
    // MAIN.TPU lies in the tree in every case, but only /t puts it in the list, straight after its
    // source. The check looks at the second argument alone, so a new case has to put /t there.
    bool fTPU = c.args.size() > 1 && c.args[1] == "/t";
    EXPECT_EQ(tree.Read("pkzip.list"),
              std::string("MAIN.PAS\r\n") + (fTPU ? "MAIN.TPU\r\n" : "") + "DEFS.INC\r\n");
    EXPECT_FALSE(tree.Exists("TALYPACK.DAT"));
    LineList lines = Lines(run.out);
    auto calling = std::find(lines.begin(), lines.end(), "Calling PKZIP");
    ASSERT_NE(calling, lines.end());
    // Ten lines counted from "Calling PKZIP" itself: that line, one more, and the eight closing
    // lines. Any extra output after the call breaks the count.
    EXPECT_EQ(lines.end() - calling, 1 + 1 + 8);
  }
}

TEST(PackArchiver, SearchOrderOnTheHost) {
  struct Case {
    const char* label;
    // A false flag writes plain batch text without setting the run bit; such a file is there to be
    // found, not to be run.
    std::vector<std::pair<const char*, bool>> files;  // path, a runnable stand-in
    std::string ran;                                  // the stand-in that ran, "" for error 6
  };
  const Case cases[] = {
      {"the current directory first", {{"bin/PKZIP.EXE", true}, {"PKZIP.EXE", true}}, "PKZIP.EXE"},
      {"then PATH in order", {{"bin/PKZIP.EXE", true}, {"tools/PKZIP.EXE", true}}, "bin/PKZIP.EXE"},
      {".COM before .EXE: refused", {{"bin/PKZIP.COM", true}, {"bin/PKZIP.EXE", true}}, ""},
      {".EXE before .BAT", {{"bin/PKZIP.BAT", false}, {"bin/PKZIP.EXE", true}}, "bin/PKZIP.EXE"},
      {"an earlier .BAT refuses a later .EXE",
       {{"bin/PKZIP.BAT", false}, {"tools/PKZIP.EXE", true}},
       ""},
      {"a lower-case pkzip.exe is PKZIP.EXE", {{"tools/pkzip.exe", true}}, "tools/pkzip.exe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempTree tree;
    tree.Write("MAIN.PAS", "");
    // Both folders exist in every case, so a PATH entry without an archiver is an empty folder,
    // not a missing one.
    tree.MakeDirectory("bin");
    tree.MakeDirectory("tools");
    for (const auto& [path, fRunnable] : c.files) {
      if (fRunnable) {
        Install(tree, path);
      } else {
        tree.Write(path, "@echo off\r\n");
      }
    }
    RunResult run = RunTalypack(tree.Path(), {"main"}, {HostPath(tree, {"bin", "tools"})});
    if (c.ran.empty()) {
      EXPECT_EQ(run.exitCode, 6);
      EXPECT_EQ(FailMessage(run.out), "TALYPACK: PKZIP.EXE not found in directory or path!");
      // Unlike a run that succeeds, one that finds no archiver leaves its list file behind.
      EXPECT_TRUE(tree.Exists("TALYPACK.DAT"));
      EXPECT_FALSE(tree.Exists("pkzip.args"));
    } else {
      EXPECT_EQ(run.exitCode, 0);
      std::string program = tree.Read("pkzip.program");
      // The tool names the program by the way it searched: the current
      // directory as its absolute path, PATH entries as written.
      EXPECT_TRUE(program.ends_with("/" + c.ran + "\n")) << program;
    }
  }
}

// Returns what the command writes to standard output, NUL bytes included, since each chunk is
// appended by length. The exit status is dropped, so a failing command shows only through its
// output.
std::string CommandOutput(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "<popen failed>";
  char buffer[4096];
  for (std::size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
  pclose(pipe);
  return out;
}

TEST(PackArchiver, InfoZipStandInArchivesExactlyTheListedFiles) {
  TempTree tree;
  tree.Write("MAIN.PAS",
             "USES CRT, UTIL, LIB\\TOOLS;\r\n{$I DEFS.INC}\r\n"
             "{TALLYPACK INCLUDE: README.TXT, DOCS\\*.DOC}\r\n");
  tree.Write("UTIL.PAS", "");
  tree.Write("UTIL.TPU", "compiled");
  tree.Write("DEFS.INC", "CONST X = 1;\r\n");
  tree.Write("LIB/TOOLS.PAS", "{$I LIB\\TOOLS.INC}\r\n");
  tree.Write("LIB/TOOLS.INC", "");
  tree.Write("README.TXT", "read me");
  tree.Write("DOCS/A.DOC", "a");
  tree.Write("DOCS/B.DOC", "b");
  tree.Write("OTHER.PAS", "not listed");
  Install(tree, "bin/PKZIP.EXE", "infozip_pkzip.sh");
  RunResult run = RunTalypack(tree.Path(), {"main", "/t"}, {HostPath(tree, {"bin"})});
  ASSERT_EQ(run.exitCode, 0) << run.out;
  std::string listing = CommandOutput("unzip -Z1 '" + tree.PathOf("MAIN.zip") + "'");
  std::istringstream in(listing);
  // A set, because the order of entries in the archive does not matter here. CRT has no file in
  // the tree and OTHER.PAS is named by no source, so neither may appear, while the wildcard must
  // bring in both .DOC files.
  std::set<std::string> archived;
  for (std::string name; std::getline(in, name);) archived.insert(name);
  EXPECT_EQ(archived, (std::set<std::string>{"MAIN.PAS", "UTIL.PAS", "UTIL.TPU", "LIB/TOOLS.PAS",
                                             "LIB/TOOLS.INC", "DEFS.INC", "README.TXT",
                                             "DOCS/A.DOC", "DOCS/B.DOC"}));
  // Reading one entry back shows that its bytes, the CR LF included, were stored unchanged.
  EXPECT_EQ(CommandOutput("unzip -p '" + tree.PathOf("MAIN.zip") + "' DEFS.INC"),
            "CONST X = 1;\r\n");
}

}  // namespace
}  // namespace e2e
