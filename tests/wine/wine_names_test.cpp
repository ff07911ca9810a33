// Names that Windows reads otherwise than Linux, through talypack.exe under
// wine beside talypack on Linux: DOS devices in every spelling Windows
// takes (a read from AUX or COM1 would never end), the console's own names,
// pipes, raw and network paths, parts that end in dots, and letters beyond
// ASCII in another case. Each finds on Windows what it finds on Linux:
// nothing, with the same lines, list and exit code.
#include <gmock/gmock.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "e2e/harness.h"
#include "wine/wine_run.h"

namespace wine {
namespace {

using e2e::TempTree;

// A device opened would be read for ever: the run is ended long before
// the test's own limit.
constexpr int kRunTimeoutSeconds = 60;

// Files that names Windows reads otherwise would reach: A.PAS for "A.PAS.",
// SUB\A.PAS for "SUB.\A.PAS", "été.inc" (as Explorer names it) for
// "\x90T\x90.INC" (ÉTÉ in code page 437); "\x82t\x82.inc" is that file as a
// DOS program wrote it, by its bytes, where Linux finds "\x82T\x82.INC".
void LayOutNames(const TempTree& tree, const std::string& line) {
  tree.Write("main.pas", "program Main;\r\n" + line + "\r\nbegin end.\r\n");
  tree.Write("a.pas", "unit A;\r\n");
  tree.Write("Sub/a.pas", "unit A;\r\n");
  tree.Write("README.DOC", "read me\r\n");
  tree.Write("\xC3\xA9t\xC3\xA9.inc", "{ accents }\r\n");
  tree.Write("\x82t\x82.inc", "{ accents }\r\n");
}

struct NameCase {
  const char* label;
  const char* line;  // of the main source
  const char* tail;
  const char* shown;  // a console line both hosts show
  int exitCode;
};

const NameCase kNameCases[] = {
    // Devices with a colon, an extension, blanks or dots, after a drive.
    {"AUX with a colon", "{$I AUX:}", "main", "PROCESSING: AUX:.PAS not found.", 0},
    {"COM1 with a colon", "{$I COM1:}", "main", "PROCESSING: COM1:.PAS not found.", 0},
    {"a colon and an extension", "{$I aux:.inc}", "main", "PROCESSING: AUX:.INC not found.", 0},
    {"dots after the device", "{$I NUL..}\r\n{$I LPT1.}", "main", "PROCESSING: LPT1. not found.",
     0},
    {"a drive before the device", "{$I C:AUX}", "main", "PROCESSING: C:AUX.PAS not found.", 0},
    {"devices in a special include comment", "{TALLYPACK INCLUDE: AUX:,COM1:.TXT,README.DOC}",
     "main", "COM1:.TXT not found.", 0},
    {"the main source a device with a colon", "",
     "COM1:", "PROCESSING: COM1:.PASSource file not found.", 7},
    // The console's names, printers, devices in a directory.
    {"console names as units", "uses CONIN$, CONOUT$;", "main",
     "PROCESSING: CONOUT$.PAS not found.", 0},
    {"console names listed", "{TALLYPACK INCLUDE: CONIN$,CONOUT$,CON:,NUL:}", "main",
     "CON: not found.", 0},
    {"printers with a colon", "{$I PRN:}\r\n{$I LPT1:}", "main", "LPT1:.PAS not found.", 0},
    {"a device in a directory", "{$I SUB\\CON}", "main", "PROCESSING: SUB\\CON.PAS not found.", 0},
    {"a device in a missing directory", "{$I NOSUB\\CON}", "main",
     "PROCESSING: NOSUB\\CON.PAS IOErr=3", 0},
    {"a pipe", "{$I \\\\.\\PIPE\\X}", "main", "PROCESSING: \\\\.\\PIPE\\X.PAS IOErr=3", 0},
    {"raw paths of a file that is there", "{$I \\\\?\\C:\\WINDOWS\\WIN.INI}", "main",
     "PROCESSING: \\\\?\\C:\\WINDOWS\\WIN.INI IOErr=3", 0},
    {"raw paths listed", "{TALLYPACK INCLUDE: \\\\.\\C:\\WINDOWS\\WIN.INI}", "main",
     "\\\\.\\C:\\WINDOWS\\WIN.INI not found.", 0},
    // Network paths, dots at the end of a part, letters beyond ASCII.
    {"a network path", "{$I \\\\SERVER\\SHARE\\X.PAS}", "main",
     "PROCESSING: \\\\SERVER\\SHARE\\X.PAS IOErr=3", 0},
    {"a // comment in a uses clause", "uses A, //\r\n  Util;", "main", "PROCESSING: //.PAS IOErr=3",
     0},
    {"two slashes before a Linux path", "{TALLYPACK INCLUDE: //ETC/PASSWD}", "main",
     "//ETC/PASSWD not found.", 0},
    {"the main source a network path", "", "\\\\SERVER\\SHARE\\MAIN",
     "PROCESSING: \\\\SERVER\\SHARE\\MAIN.PASIOErr of 3 while opening source.", 7},
    {"a dot after the name", "{$I A.PAS.}", "main", "PROCESSING: A.PAS. not found.", 0},
    {"a dot after a directory", "{$I SUB.\\A.PAS}", "main", "PROCESSING: SUB.\\A.PAS IOErr=3", 0},
    {"the main source with a dot after it", "", "main.pas.",
     "PROCESSING: MAIN.PAS.Source file not found.", 7},
    {"bytes no Windows name holds", "{$I A<B>}\r\n{$I A|B}", "main",
     "PROCESSING: A<B>.PAS not found.", 0},
    {"letters beyond ASCII in two cases", "{$I \x82T\x82.INC}\r\n{$I \x90T\x90.INC}", "main",
     "PROCESSING: \x90T\x90.INC not found.", 0},
};

// Runs every case side by side, a few at a time: each run of wine takes
// about a second. Every tree is laid out before the first run starts.
std::vector<std::unique_ptr<SideBySide>> RunAll(const NameCase* cases, std::size_t count) {
  std::vector<std::unique_ptr<SideBySide>> runs(count);
  for (std::size_t i = 0; i < count; ++i) {
    const char* line = cases[i].line;
    runs[i] =
        std::make_unique<SideBySide>([line](const TempTree& tree) { LayOutNames(tree, line); });
  }
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i = next++; i < count; i = next++)
      runs[i]->Run(cases[i].tail, kRunTimeoutSeconds);
  };
  std::vector<std::thread> workers;
  for (int i = 0; i < 4; ++i) workers.emplace_back(work);
  for (std::thread& worker : workers) worker.join();
  return runs;
}

TEST(WineNames, NamesWindowsReadsOtherwiseFindWhatTheyFindOnLinux) {
  constexpr std::size_t kCount = sizeof kNameCases / sizeof kNameCases[0];
  std::vector<std::unique_ptr<SideBySide>> runs = RunAll(kNameCases, kCount);
  for (std::size_t i = 0; i < kCount; ++i) {
    const NameCase& c = kNameCases[i];
    SideBySide& both = *runs[i];
    SCOPED_TRACE(c.label);
    if (both.windows.fTimedOut) {
      ADD_FAILURE() << "no end in " << kRunTimeoutSeconds << " s\n" << both.windows.out;
      continue;
    }
    EXPECT_EQ(both.linux.exitCode, c.exitCode) << both.linux.out;
    EXPECT_EQ(both.windows.exitCode, c.exitCode) << both.windows.out;
    EXPECT_EQ(both.windows.out, both.linux.out);
    EXPECT_THAT(e2e::Lines(both.linux.out), testing::Contains(c.shown));
    EXPECT_EQ(both.onWine.Read("pkzip.list"), both.onLinux.Read("pkzip.list"));
    EXPECT_FALSE(both.onLinux.Exists("TALYPACK.DAT"));
    EXPECT_FALSE(both.onWine.Exists("TALYPACK.DAT"));
  }
}

// A name whose last part is a DOS device is a device in every directory on
// Windows: such a name is never opened (a read from AUX or COM1 would never
// end) and never listed, but not found, as on Linux, where it is a name
// like any other.
TEST(WineNames, DosDeviceNamesAreNotFoundAsOnLinux) {
  auto layOut = [](const TempTree& tree) {
    tree.Write("main.pas",
               "program Main;\r\nuses NUL, PRN, COM9, Lpt1, Util;\r\n{$I AUX}\r\n{$I com1.inc}\r\n"
               "{TALLYPACK INCLUDE: CON.TXT,README.DOC}\r\nbegin end.\r\n");
    tree.Write("Util.Pas", "unit Util;\r\n");
    tree.Write("README.DOC", "read me\r\n");
  };
  SideBySide both(layOut, "main", kRunTimeoutSeconds);
  ASSERT_FALSE(both.windows.fTimedOut) << both.windows.out;
  EXPECT_EQ(both.linux.exitCode, 0) << both.linux.out;
  EXPECT_EQ(both.windows.exitCode, 0) << both.windows.out;
  EXPECT_EQ(both.windows.out, both.linux.out);
  EXPECT_NE(both.windows.out.find("PRN.PAS not found.\r\n"), std::string::npos);
  EXPECT_EQ(both.onWine.Read("pkzip.list"), "MAIN.PAS\r\nUTIL.PAS\r\nREADME.DOC\r\n");
  EXPECT_EQ(both.onWine.Read("pkzip.list"), both.onLinux.Read("pkzip.list"));
}

// Two files whose names differ only in letters beyond ASCII, as a Linux
// directory under wine can hold them: each DOS name reaches its own file,
// whichever of the two Windows would take for either.
TEST(WineNames, EachNameBeyondAsciiReachesItsOwnFile) {
  TempTree tree;
  tree.Write("MAIN.PAS", "program Main;\r\n{$I \x82T\x82.INC}\r\n{$I \x90T\x90.INC}\r\n");
  tree.Write("\xC3\xA9t\xC3\xA9.inc", "{$I LOWER.INC}\r\n");  // "été.inc"
  tree.Write("\xC3\x89T\xC3\x89.INC", "{$I UPPER.INC}\r\n");  // "ÉTÉ.INC"
  e2e::RunOptions options = TalypackOptions(tree.Path(), "main /L");
  options.timeoutSeconds = kRunTimeoutSeconds;
  e2e::RunResult run = e2e::RunProgram(options);
  EXPECT_EQ(run.exitCode, 0) << run.out;
  std::vector<std::string> lines = e2e::Lines(run.out);
  auto at = std::find(lines.begin(), lines.end(), "PROCESSING: MAIN.PAS");
  ASSERT_NE(at, lines.end()) << run.out;
  EXPECT_EQ(std::vector<std::string>(at, std::min(at + 5, lines.end())),
            (std::vector<std::string>{
                "PROCESSING: MAIN.PAS", "PROCESSING: \x82T\x82.INC", "PROCESSING: \x90T\x90.INC",
                "PROCESSING: LOWER.INC not found.", "PROCESSING: UPPER.INC not found."}));
}

// With the real archiver, a device listed would be a file it cannot read:
// the run would end with 8, where Linux ends with 0.
TEST(WineNames, ARealArchiverGetsOnlyTheFiles) {
  TempTree tree;
  tree.Write("main.pas",
             "program Main;\r\n{$I PRN:}\r\n{$I LPT1:}\r\n{$I \\\\?\\C:\\WINDOWS\\WIN.INI}\r\n"
             "{TALLYPACK INCLUDE: CON:,NUL:,CONIN$,A.PAS.,README.DOC}\r\nbegin end.\r\n");
  tree.Write("a.pas", "unit A;\r\n");
  tree.Write("README.DOC", "read me\r\n");
  std::filesystem::copy_file(WindowsBuild() + "/libexec/talypack/PKZIP.EXE",
                             tree.PathOf("PKZIP.EXE"));
  e2e::RunOptions options = TalypackOptions(tree.Path(), "main");
  options.timeoutSeconds = kRunTimeoutSeconds;
  e2e::RunResult run = e2e::RunProgram(options);
  ASSERT_FALSE(run.fTimedOut) << run.out;
  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_FALSE(tree.Exists("TALYPACK.DAT"));
  const std::string listing = tree.PathOf("entries.txt");
  ASSERT_EQ(std::system(("unzip -Z1 '" + tree.PathOf("MAIN.ZIP") + "' >'" + listing + "'").c_str()),
            0);
  EXPECT_EQ(tree.Read("entries.txt"), "main.pas\nREADME.DOC\n");
}

}  // namespace
}  // namespace wine
