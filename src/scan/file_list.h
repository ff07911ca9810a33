// The dependency list: every file the main source depends on, each once, in
// the order in which it was first named. The list owns its nodes; they live
// in one arena until ReleaseFileList gives all of it back.
#pragma once

#include "run/short_text.h"

namespace talypack {

struct FileNode {
  ShortText Name{80};      // normalised; a longer name keeps its first 80 characters
  bool fExplicit = false;  // named in a special include comment: listed, never scanned
  FileNode* Next = nullptr;
  FileNode* nextInBucket = nullptr;  // the duplicate index's chain
};

struct FileListLinks {
  FileNode* Head = nullptr;
  FileNode* Tail = nullptr;     // meaningful only while Head is set
  FileNode* Current = nullptr;  // the cursor of the walks; AddFile leaves it alone
};

extern FileListLinks FileList;

// Normalises a name as a source line gave it and appends it unless it is
// empty, a standard unit or already listed (the first addition wins).
// Ends the run with 203 when memory for the node cannot be had.
void AddFile(const ShortText& name, bool fExplicit);

// Makes the list empty, without giving memory back.
void EmptyFileList();

// Gives every node and the index back to the machine and leaves the list
// empty. No node may be used afterwards.
void ReleaseFileList();

}  // namespace talypack
