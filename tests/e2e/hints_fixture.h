// A program tree that leaves a build short in every way the hints on
// standard error tell, laid out the same for talypack on Linux and for
// talypack.exe under wine, with what each run must say.
//
// Under the tree's root, PROJ\ (so that the runs' grandparent is the tree's
// root and the search above reads nothing outside it) holds WORK\, the
// program's folder, where the runs take place, and UNITS\, a folder of shared
// units beside it (..\UNITS from WORK). In WORK: MAIN.PAS links object files present and absent,
// with and without an extension, a resource, a switch that looks like one and an object file inside
// a comment; uses COMMON (in WORK\UNITS), SHARED (in ..\UNITS), LOCAL (here, which uses COMMON too)
// and GONE (nowhere); includes DEFS.INC by an absolute path (it is in WORK\INC).
#pragma once

#include <string>
#include <vector>

#include "support/temp_tree.h"

namespace e2e {

inline void LayOutHintsTree(const support::TempTree& tree) {
  tree.Write("PROJ/WORK/MAIN.PAS",
             "program Main;\r\n"
             "uses Crt, Common, Shared, Local, Gone;\r\n"
             "{$L ASMCODE}\r\n"
             "{$L CRC.OBJ}\r\n"
             "{$L MISSING}\r\n"
             "{$LINK NONE.OBJ}\r\n"
             "{$R MENUS}\r\n"
             "{$R+}\r\n"
             "{ Retired:\r\n"
             "{$L OLD.OBJ}\r\n"
             "}\r\n"
             "{$I C:\\TP\\INC\\DEFS.INC}\r\n"
             "begin end.\r\n");
  tree.Write("PROJ/WORK/LOCAL.PAS",
             "unit Local;\r\ninterface\r\nuses Common;\r\nimplementation\r\nend.\r\n");
  tree.Write("PROJ/WORK/units/common.pas",
             "unit Common;\r\ninterface\r\nimplementation\r\nend.\r\n");
  tree.Write("PROJ/WORK/units/COMMON.TPU", "tpu");
  tree.Write("PROJ/WORK/INC/DEFS.INC", "{ defs }\r\n");
  for (const char* name : {"ASMCODE.OBJ", "CRC.OBJ", "MENUS.RES", "OLD.OBJ"}) {
    tree.Write(std::string("PROJ/WORK/") + name, "obj");
  }
  tree.Write("PROJ/UNITS/SHARED.PAS", "unit Shared;\r\ninterface\r\nimplementation\r\nend.\r\n");
}

// What both runs say of the linked files, first of all.
inline std::vector<std::string> LinkedFileHints() {
  return {
      "talypack: ASMCODE.OBJ ({$L} in MAIN.PAS) is on disk but not in the list",
      "talypack: CRC.OBJ ({$L} in MAIN.PAS) is on disk but not in the list",
      "talypack: MISSING.OBJ ({$L} in MAIN.PAS) is missing",
      "talypack: NONE.OBJ ({$L} in MAIN.PAS) is missing",
      "talypack: MENUS.RES ({$R} in MAIN.PAS) is on disk but not in the list",
      "talypack: add them with {TALLYPACK INCLUDE: ASMCODE.OBJ,CRC.OBJ,MENUS.RES}",
  };
}

// What both runs say of DEFS.INC, which the folder INC finds.
inline const char* RootedIncludeHint() {
  return "talypack: C:\\TP\\INC\\DEFS.INC is archived as INC\\DEFS.INC, but the compiler opens "
         "it in C:\\TP\\INC: where the archive is built, make C:\\TP\\INC, SUBST a drive for it, "
         "or change the include to name DEFS.INC alone";
}

// "main /L" in WORK, without TALYPACK_DIRS: the folders that find the units
// and the include come first, the nearest for each, ..\UNITS among them.
inline std::vector<std::string> HintsWithoutFolders() {
  std::vector<std::string> lines = {
      "talypack: COMMON.PAS not found, but UNITS\\COMMON.PAS is on disk: "
      "name UNITS in TALYPACK_DIRS",
      "talypack: SHARED.PAS not found, but ..\\UNITS\\SHARED.PAS is on disk: "
      "name ..\\UNITS in TALYPACK_DIRS",
      "talypack: C:\\TP\\INC\\DEFS.INC not found, but INC\\DEFS.INC is on disk: "
      "name INC in TALYPACK_DIRS",
      "talypack: TALYPACK_DIRS=UNITS;..\\UNITS;INC would find them",
  };
  std::vector<std::string> linked = LinkedFileHints();
  lines.insert(lines.end(), linked.begin(), linked.end());
  lines.push_back(RootedIncludeHint());
  lines.push_back(
      "talypack: 6 files listed, 2 found, 4 not found; "
      "5 object and resource files not in the list");
  return lines;
}

// The folders of the tree, as TALYPACK_DIRS names them.
inline constexpr const char* kHintsFolders = "TALYPACK_DIRS=..\\units;UNITS;;Inc";

// "main /T" in WORK with kHintsFolders: said once before the archiver runs
// and once again at the end.
inline std::vector<std::string> HintsWithFolders() {
  std::vector<std::string> lines = LinkedFileHints();
  lines.push_back(RootedIncludeHint());
  lines.push_back(
      "talypack: 6 files listed, 5 found, 1 not found; 5 object and resource files not in the "
      "list");
  std::vector<std::string> twice = lines;
  twice.insert(twice.end(), lines.begin(), lines.end());
  return twice;
}

// The console lines of that run from the first progress line to the first
// line of the archiver's.
inline std::vector<std::string> ConsoleWithFolders() {
  return {
      "PROCESSING: MAIN.PAS",
      "PROCESSING: UNITS\\COMMON.PAS",
      "PROCESSING: ..\\UNITS\\SHARED.PAS",
      "PROCESSING: LOCAL.PAS",
      "PROCESSING: GONE.PAS not found.",
      "PROCESSING: INC\\DEFS.INC",
      "Total Lines read=27",
      "MAIN.TPU not found.",
      "ADDING: MAIN.PAS",
      "ADDING: UNITS\\COMMON.PAS",
      "ADDING: UNITS\\COMMON.TPU",
      "..\\UNITS\\SHARED.TPU not found.",
      "ADDING: ..\\UNITS\\SHARED.PAS",
      "LOCAL.TPU not found.",
      "ADDING: LOCAL.PAS",
      "GONE.PAS not found.",
      "GONE.TPU not found.",
      "ADDING: INC\\DEFS.INC",
      "Calling PKZIP",
  };
}

// The list file of that run: COMMON once, although two files use it.
inline const char* ListWithFolders() {
  return "MAIN.PAS\r\nUNITS\\COMMON.PAS\r\nUNITS\\COMMON.TPU\r\n..\\UNITS\\SHARED.PAS\r\n"
         "LOCAL.PAS\r\nINC\\DEFS.INC\r\n";
}

}  // namespace e2e
