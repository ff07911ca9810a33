// Trees laid out as real projects keep their files, one for each thing the
// hints on standard error tell of them, with the exact lines a run says:
// run by the built talypack on Linux and by talypack.exe under wine.
//
// Every tree lies under G\P\ of the test's root, so that the runs' parent
// (P) and grandparent (G), whose folders the hints search too, hold nothing
// but the tree.
#pragma once

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_tree.h"

namespace e2e {

struct ProjectHintsCase {
  // Shown by the test as the trace of a failure, so it should tell the rows apart.
  const char* label;
  // Pairs of path and exact bytes. Paths use "/" and keep the case wanted on disk, while the
  // expected hints spell names in DOS form: "Makefile" here is told as MAKEFILE.
  std::vector<std::pair<std::string, std::string>> files;  // below the root
  // The run starts here, and the test also puts MAIN.ZIP and PKZIP.EXE here and reads pkzip.list
  // and pkzip.args from here. At least one file must lie in it, since nothing else creates the
  // directory.
  std::string cwd;                                         // below the root
  // Must ask for the same run as the tail below, though the spelling may differ: "main", "--",
  // "-p" here is main "-p" there.
  std::vector<std::string> args;                           // on Linux
  std::string tail;                                        // the same command tail on Windows
  // Added after a bare TALYPACK_DIRS entry that the Linux test puts first, so a row that needs
  // folders gives its own NAME=value.
  std::vector<std::string> env;
  // Entries of an archive MAIN.ZIP in cwd made before the run.
  std::vector<std::string> archived;
  // Expected of both runs, as closing standard error must not change the result. The rows with 7
  // name a source that is not at the path given; the one with 3 writes the folder with "/".
  int exitCode;
  // Compared as a whole, so an extra, missing or reordered line fails the row.
  std::vector<std::string> hints;  // standard error, line by line
  // Runs the archiver: a stand-in PKZIP.EXE in cwd records its list.
  bool fArchiver = false;
};

// Makes MAIN.ZIP in cwd of the tree, with Info-ZIP zip, holding the
// entries (as small files); no when zip fails.
inline bool MakeOldArchive(const support::TempTree& tree, const std::string& cwd,
                           const std::vector<std::string>& entries) {
  std::string names;
  for (const std::string& entry : entries) {
    // The entries go to "old" at the root, beside G and not under it, so the search of the parent
    // and grandparent folders cannot come upon them as project files.
    tree.Write("old/" + entry, "old");
    names += " '" + entry + "'";
  }
  // Changing into "old" first makes zip store "doc/README.TXT" without an "old/" prefix, which
  // would alter the names compared with the list. The archive path comes from PathOf so that it
  // still holds after the cd, and the "&&" keeps zip from running in the wrong directory when the
  // cd fails.
  std::string command =
      "cd '" + tree.PathOf("old") + "' && zip -q '" + tree.PathOf(cwd + "/MAIN.ZIP") + "'" + names;
  return std::system(command.c_str()) == 0;
}

// The lines said once before the archiver and again at the end.
inline std::vector<std::string> Twice(const std::vector<std::string>& lines) {
  std::vector<std::string> twice = lines;
  // Copies from the parameter, not from the vector being grown, because insert does not allow a
  // range of the vector itself. Lines A, B become A, B, A, B.
  twice.insert(twice.end(), lines.begin(), lines.end());
  return twice;
}

// The summary that closes the hints in the rows with exit code 0. The not found count is derived,
// so listed must be at least found: (3, 1) gives "3 files listed, 1 found, 2 not found; 0 object
// and resource files not in the list".
inline std::string NothingMore(int listed, int found, int linked = 0) {
  return "talypack: " + std::to_string(listed) + " files listed, " + std::to_string(found) +
         " found, " + std::to_string(listed - found) + " not found; " + std::to_string(linked) +
         " object and resource files not in the list";
}

// The order of the rows matters: OneRoundOfAdviceLeavesNothingToSay takes the row at index 2, the
// "one round" tree, and replaces its MAIN.PAS. A row put before it would hand that test another
// tree, so new rows belong after it.
inline std::vector<ProjectHintsCase> ProjectHintsCases() {
  // Uses, includes and links nothing, so a file with this text adds itself to the counts and
  // brings in no others.
  const std::string unit = "unit U;\r\ninterface\r\nimplementation\r\nend.\r\n";
  // Counts are of list entries, not of files on disk. In the wildcard row MAIN.PAS, DIST\*.OBJ and
  // SCR.PAS make 3 listed and 3 found; SPAWNP.OBJ is covered by the wildcard, which leaves
  // U_CURSEU.OBJ and SCRASM.OBJ as the 2 linked files. In the old archive row, MAIN.PAS and
  // util.pas match the list whatever their case, so 2 of the 4 entries are told as kept.
  return {
      {"units in the parent's and the grandparent's folders: the nearest, the others told",
       {{"G/P/SRC/MAIN.PAS", "program Main;\r\nuses ExitErr, Cfg;\r\nbegin end.\r\n"},
        {"G/P/UNITS/EXITERR.PAS", unit},
        {"G/P/OLD/UNITS/EXITERR.PAS", unit},
        {"G/LIB/CFG.PAS", unit}},
       "G/P/SRC",
       {"main", "/l"},
       "main /L",
       {},
       {},
       0,
       {"talypack: EXITERR.PAS not found, but ..\\UNITS\\EXITERR.PAS is on disk: name ..\\UNITS "
        "in TALYPACK_DIRS (also in ..\\OLD\\UNITS)",
        "talypack: CFG.PAS not found, but ..\\..\\LIB\\CFG.PAS is on disk: name ..\\..\\LIB in "
        "TALYPACK_DIRS",
        "talypack: TALYPACK_DIRS=..\\UNITS;..\\..\\LIB would find them", NothingMore(3, 1)}},
      {"the compiler's folders: TPC.CFG beside the source and the tpc line of MAKE.BAT",
       {{"G/P/SRC/MAIN.PAS", "uses Objs, TpStr, LibA;\r\n"},
        {"G/P/SRC/TPC.CFG", "/$R+\r\n/U..\\UNITS.OO;C:\\TP\\UNITS\r\n-Ic:\\nowhere\r\n"},
        {"G/P/SRC/MAKE.BAT", "@echo off\r\ntpc /U..\\LIBS /B main\r\n"},
        {"G/P/UNITS.OO/OBJS.PAS", unit},
        {"G/TP/UNITS/TPSTR.PAS", unit},
        {"G/P/LIBS/LIBA.PAS", unit}},
       "G/P/SRC",
       {"main", "/l"},
       "main /L",
       {},
       {},
       0,
       {"talypack: OBJS.PAS not found, but ..\\UNITS.OO\\OBJS.PAS is on disk: name ..\\UNITS.OO "
        "in TALYPACK_DIRS (TPC.CFG names it)",
        "talypack: TPSTR.PAS not found, but ..\\..\\TP\\UNITS\\TPSTR.PAS is on disk: name "
        "..\\..\\TP\\UNITS in TALYPACK_DIRS (TPC.CFG names C:\\TP\\UNITS)",
        "talypack: LIBA.PAS not found, but ..\\LIBS\\LIBA.PAS is on disk: name ..\\LIBS in "
        "TALYPACK_DIRS (MAKE.BAT names it)",
        "talypack: TALYPACK_DIRS=..\\UNITS.OO;..\\..\\TP\\UNITS;..\\LIBS would find them",
        "talypack: build scripts and notes not in the list: add them with {TALLYPACK INCLUDE: "
        "MAKE.BAT,TPC.CFG}",
        NothingMore(4, 1)}},
      {"one round: what the advised folders bring in is followed, its linked files too",
       {{"G/P/SRC/MAIN.PAS", "uses A;\r\n"},
        {"G/P/UNITS/A.PAS", "unit A;\r\ninterface\r\nuses B;\r\n{$L FASTA}\r\nend.\r\n"},
        {"G/P/UNITS/FASTA.OBJ", "obj"},
        {"G/LIB/B.PAS", "unit B;\r\n{$I B.INC}\r\nend.\r\n"},
        {"G/LIB/B.INC", ""}},
       "G/P/SRC",
       {"main", "/l"},
       "main /L",
       {},
       {},
       0,
       {"talypack: A.PAS not found, but ..\\UNITS\\A.PAS is on disk: name ..\\UNITS in "
        "TALYPACK_DIRS",
        "talypack: B.PAS (used by ..\\UNITS\\A.PAS) is not found, but ..\\..\\LIB\\B.PAS is on "
        "disk: name ..\\..\\LIB in TALYPACK_DIRS",
        "talypack: TALYPACK_DIRS=..\\UNITS;..\\..\\LIB would find them and the 2 files they use",
        "talypack: FASTA.OBJ ({$L} in ..\\UNITS\\A.PAS) is on disk but not in the list, as "
        "..\\UNITS\\FASTA.OBJ",
        "talypack: add them with {TALLYPACK INCLUDE: ..\\UNITS\\FASTA.OBJ}", NothingMore(2, 1, 1)}},
      {"linked files: listed through a wildcard of their folder, beside their unit, DOS's cut",
       {{"G/P/SRC/MAIN.PAS",
         "{TALLYPACK INCLUDE: DIST\\*.OBJ}\r\nuses Scr;\r\n{$L SPAWNP}\r\n{$L U_CURSEUR.OBJ}\r\n"},
        {"G/P/SRC/DIST/SPAWNP.OBJ", "obj"},
        {"G/P/SRC/U_CURSEU.OBJ", "obj"},
        {"G/P/UNITS/SCR.PAS", "unit Scr;\r\n{$L SCRASM}\r\nend.\r\n"},
        {"G/P/UNITS/SCRASM.OBJ", "obj"}},
       "G/P/SRC",
       {"main", "/l"},
       "main /L",
       {"TALYPACK_DIRS=..\\UNITS"},
       {},
       0,
       {"talypack: U_CURSEUR.OBJ ({$L} in MAIN.PAS) is on disk but not in the list, as "
        "U_CURSEU.OBJ, the name DOS opens for it",
        "talypack: SCRASM.OBJ ({$L} in ..\\UNITS\\SCR.PAS) is on disk but not in the list, as "
        "..\\UNITS\\SCRASM.OBJ",
        "talypack: add them with {TALLYPACK INCLUDE: U_CURSEU.OBJ,..\\UNITS\\SCRASM.OBJ}",
        NothingMore(3, 3, 2)}},
      {"absolute includes found through a folder: told once per folder they name",
       {{"G/P/SRC/MAIN.PAS",
         "{$I C:\\TP\\UNITS\\X.INC}\r\n{$I C:\\TP\\UNITS\\Y.INC}\r\n{$I \\BP\\Z.INC}\r\n"},
        {"G/P/TPU/X.INC", ""},
        {"G/P/TPU/Y.INC", ""},
        {"G/P/TPU/Z.INC", ""}},
       "G/P/SRC",
       {"main", "/l"},
       "main /L",
       {"TALYPACK_DIRS=..\\TPU"},
       {},
       0,
       {"talypack: C:\\TP\\UNITS\\X.INC is archived as ..\\TPU\\X.INC, but the compiler opens it "
        "in C:\\TP\\UNITS: where the archive is built, make C:\\TP\\UNITS, SUBST a drive for it, "
        "or change the include to name X.INC alone",
        "talypack: \\BP\\Z.INC is archived as ..\\TPU\\Z.INC, but the compiler opens it in \\BP: "
        "where the archive is built, make \\BP, SUBST a drive for it, or change the include to "
        "name Z.INC alone",
        NothingMore(4, 4)}},
      {"run from the parent: where the source lies",
       {{"G/P/SOURCE/RENEGADE.PAS", ""}},
       "G/P",
       {"renegade"},
       "renegade",
       {},
       {},
       7,
       {"talypack: RENEGADE.PAS lies in SOURCE: run talypack RENEGADE from SOURCE"}},
      {"a source named with a folder that is not there: where a source of its name lies",
       {{"G/P/SOURCE/RENEGADE.PAS", ""}},
       "G/P",
       {"SRC\\renegade"},
       "SRC\\renegade",
       {},
       {},
       7,
       {"talypack: RENEGADE.PAS lies in SOURCE: run talypack RENEGADE from SOURCE"}},
      {"a source named with its folder: run from that folder",
       {{"G/P/SOURCE/RENEGADE.PAS", "uses Common;\r\n"}, {"G/P/SOURCE/COMMON.PAS", unit}},
       "G/P",
       {"SOURCE\\renegade", "/l"},
       "SOURCE\\renegade /L",
       {},
       {},
       0,
       {"talypack: SOURCE\\RENEGADE.PAS is named with its folder, so the files it uses are looked "
        "for here: run talypack RENEGADE from SOURCE",
        NothingMore(2, 1)}},
      {"a source named with \"/\", a switch on DOS: how to write it, where to run",
       {{"G/P/SOURCE/RENEGADE.PAS", ""}},
       "G/P",
       {"SOURCE/renegade"},
       "SOURCE/renegade",
       {},
       {},
       3,
       {"talypack: a folder is written with \\ here ('SOURCE\\RENEGADE' to a POSIX shell); "
        "better, run talypack RENEGADE from SOURCE"}},
      {"build scripts and notes beside the main source that the list does not hold",
       {{"G/P/SRC/MAIN.PAS", "{TALLYPACK INCLUDE: MAKE.BAT}\r\n"},
        {"G/P/SRC/MAKE.BAT", "tpc main\r\n"},
        {"G/P/SRC/README.TXT", ""},
        {"G/P/SRC/Makefile", ""},
        {"G/P/SRC/BUILD.CMD", ""},
        {"G/P/SRC/READ.ME", ""},
        {"G/P/SRC/NOTES.TXT", ""},
        {"G/P/SRC/README.D/X", ""}},
       "G/P/SRC",
       {"main", "/l"},
       "main /L",
       {},
       {},
       0,
       {"talypack: build scripts and notes not in the list: add them with {TALLYPACK INCLUDE: "
        "BUILD.CMD,MAKEFILE,READ.ME,README.TXT}",
        NothingMore(2, 2)}},
      {"an archive that was there before: what the archiver kept of it, after it ran",
       {{"G/P/SRC/MAIN.PAS", "uses Util;\r\n"}, {"G/P/SRC/UTIL.PAS", unit}},
       "G/P/SRC",
       {"main"},
       "main",
       {},
       {"MAIN.PAS", "util.pas", "OLD.PAS", "doc/README.TXT"},
       0,
       {"talypack: MAIN.ZIP was there before with 2 entries the list does not name, and the "
        "archiver kept them: delete MAIN.ZIP first for an archive of the list alone",
        NothingMore(2, 2)},
       true},
      {"-p with folders of TALYPACK_DIRS: the layout and the switches of the unpacked tree",
       {{"G/P/SRC/MAIN.PAS", "uses U;\r\n{$I X.INC}\r\n"},
        {"G/P/UNITS/U.PAS", unit},
        {"G/P/SRC/INC/X.INC", ""}},
       "G/P/SRC",
       {"main", "--", "-p"},
       "main \"-p\"",
       {"TALYPACK_DIRS=..\\UNITS;INC"},
       {},
       0,
       Twice({"talypack: with -p the archive stores ..\\UNITS as UNITS\\ and INC as INC\\: build "
              "the unpacked tree with /UUNITS /IINC",
              NothingMore(3, 3)}),
       true},
  };
}

}  // namespace e2e
