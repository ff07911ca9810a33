// talypack on the bundled example with the bundled archiver as PKZIP, and
// the layout of the build tree and of an installation.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "e2e/harness.h"
#include "platform/dos_rules.h"
#include "zip/talyzip_run.h"

namespace zip_tests {
namespace {

namespace fs = std::filesystem;

// Runs talypack together with talyzip, which stands in the libexec directory under the name
// PKZIP.EXE, and checks the archive they make from a copy of the calc example. PATH decides which
// archiver is found, so each run puts the wanted libexec directory first. The job is done once
// from the build tree and once from a fresh installation under a temporary prefix; between them,
// the build tree itself is compared with the layout that an installation has.
const std::string kBuild = TALYPACK_BUILD_DIR;

// Works on a copy because the job writes CALC.ZIP beside the sources. fs::copy without options
// takes only the files directly in the directory, not those of subdirectories.
std::string ExampleCopy(const e2e::TempTree& tree) {
  const std::string work = tree.PathOf("calc");
  fs::copy(std::string(TALYPACK_SOURCE_DIR) + "/examples/calc", work);
  return work;
}

// The files of a directory by their DOS names.
std::map<std::string, std::string> FilesByDosName(const std::string& directory) {
  // Names that differ only in case share a key, and the later one in the listing wins.
  std::map<std::string, std::string> files;
  for (const std::string& name : Listing(directory)) {
    files[dos::UpperName(name)] = directory + "/" + name;
  }
  return files;
}

TEST(WholeJob, TalypackWithTalyzipAsPkzipArchivesExactlyTheListedFiles) {
  e2e::TempTree tree;
  const std::string work = ExampleCopy(tree);
  // Taken before the run, so it holds the example's own files alone and can serve below to tell
  // strays from sources.
  const auto sources = FilesByDosName(work);
  e2e::RunOptions options;
  options.args = {"CALC", "/T", "\"-ex\""};
  options.cwd = work;
  options.env = {"PATH=" + kBuild + "/libexec/talypack:/usr/bin:/bin"};
  const e2e::RunResult run = e2e::RunProgram(options);
  ASSERT_EQ(run.exitCode, 0) << run.out;

  std::set<std::string> listed;
  for (const std::string& line : e2e::Lines(run.out)) {
    // The prefix is 8 characters long, so "ADDING: README.TXT" gives README.TXT. talyzip's own
    // lines start with spaces and a lower-case "adding", and do not match.
    if (line.rfind("ADDING: ", 0) == 0) listed.insert(line.substr(8));
  }
  ASSERT_FALSE(listed.empty()) << run.out;
  EXPECT_TRUE(listed.count("README.TXT")) << "the special include comment's files are listed";

  const std::string zip = work + "/CALC.ZIP";
  const CommandResult test = Shell("unzip -t '" + zip + "'");
  EXPECT_EQ(test.exitCode, 0) << test.out;
  // Each entry has the name its file has on disk.
  std::set<std::string> onDisk;
  for (const std::string& entry : listed) {
    ASSERT_TRUE(sources.count(entry)) << entry;
    const std::string& file = sources.at(entry);
    onDisk.insert(fs::path(file).filename().string());
    EXPECT_EQ(EntryBytes(zip, fs::path(file).filename().string()), FileBytes(file)) << entry;
  }
  // Equality works both ways: no listed file is missing from the archive, and none is in it that
  // was not listed.
  EXPECT_EQ(EntryNames(zip), onDisk);
  EXPECT_TRUE(onDisk.count("Parser.pas") && onDisk.count("Errors.Inc")) << "the mixed-case names";
  EXPECT_FALSE(fs::exists(work + "/TALYPACK.DAT"));
  for (const std::string& name : Listing(work)) {
    EXPECT_TRUE(name == "CALC.ZIP" || sources.count(dos::UpperName(name))) << "stray " << name;
  }
}

TEST(WholeJob, TheBuildTreeHasTheLayoutOfAnInstallation) {
  EXPECT_EQ(fs::path(TALYPACK_BINARY), fs::path(kBuild + "/bin/talypack"));
  EXPECT_EQ(fs::path(TALYZIP_BINARY), fs::path(kBuild + "/bin/talyzip"));
  EXPECT_EQ(FileBytes(kBuild + "/libexec/talypack/PKZIP.EXE"), FileBytes(TALYZIP_BINARY));
  // The pages of the build carry the project's version.
  for (const char* page : {"talypack.1", "talyzip.1"}) {
    std::string source = FileBytes(std::string(TALYPACK_SOURCE_DIR) + "/man/" + page);
    const std::string mark = "@PROJECT_VERSION@";
    // Puts the version in for each mark in the manual's source, giving the text the build should
    // have made. The search resumes where the last mark stood, so the version must not contain the
    // mark itself.
    for (auto at = source.find(mark); at != std::string::npos; at = source.find(mark, at)) {
      source.replace(at, mark.size(), TALYPACK_VERSION);
    }
    EXPECT_EQ(FileBytes(kBuild + "/share/man/man1/" + page), source) << page;
  }
}

TEST(WholeJob, InstallPutsBothProgramsThePkzipNameAndTheManualPagesInPlace) {
  e2e::TempTree tree;
  const std::string prefix = tree.PathOf("prefix");
  // Shell captures standard output only, so 2>&1 brings cmake's error messages into the text shown
  // on failure.
  const CommandResult install =
      Shell("cmake --install '" + kBuild + "' --prefix '" + prefix + "' 2>&1");
  ASSERT_EQ(install.exitCode, 0) << install.out;
  for (const char* program : {"bin/talypack", "bin/talyzip", "libexec/talypack/PKZIP.EXE"}) {
    const fs::path path = prefix + "/" + program;
    ASSERT_TRUE(fs::exists(path)) << program;
    EXPECT_NE(fs::status(path).permissions() & fs::perms::owner_exec, fs::perms::none) << program;
  }
  EXPECT_EQ(FileBytes(prefix + "/libexec/talypack/PKZIP.EXE"), FileBytes(TALYZIP_BINARY));
  EXPECT_EQ(Listing(prefix + "/libexec/talypack"), std::vector<std::string>{"PKZIP.EXE"})
      << "the directory for PATH holds nothing else";
  for (const char* page : {"talypack.1", "talyzip.1"}) {
    EXPECT_TRUE(fs::exists(prefix + "/share/man/man1/" + page)) << page;
  }

  // The installed pair does the whole job.
  const std::string work = ExampleCopy(tree);
  e2e::RunOptions options;
  options.program = prefix + "/bin/talypack";
  options.args = {"calc", "--", "-ex"};
  options.cwd = work;
  // Points at the installed PKZIP.EXE and leaves the build tree out of PATH, so a broken
  // installation cannot pass by borrowing the build's archiver.
  options.env = {"PATH=" + prefix + "/libexec/talypack:/usr/bin:/bin"};
  const e2e::RunResult run = e2e::RunProgram(options);
  ASSERT_EQ(run.exitCode, 0) << run.out;
  EXPECT_EQ(Shell("unzip -tq '" + work + "/CALC.ZIP'").exitCode, 0);
}

}  // namespace
}  // namespace zip_tests
