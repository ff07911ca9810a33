// The dependency list: every file the main source depends on, each once, in
// the order in which it was first named. The list owns its nodes; they live
// in its arena, beside an index that finds a duplicate without a walk, until
// Release gives all of it back.
#pragma once

#include <cstddef>

#include "base/context.h"
#include "base/short_text.h"
#include "scan/line_scanner.h"
#include "scan/node_arena.h"

namespace talypack {

struct FileNode {
  ShortText Name{80};      // normalised; a longer name keeps its first 80 characters
  bool fExplicit = false;  // named in a special include comment: listed, never scanned
  bool fOpened = false;    // opened by the scan under its whole name: it exists
  FileNode* Next = nullptr;
  FileNode* nextInBucket = nullptr;  // the duplicate index's chain
};

class FileList final : public NameSink {
 public:
  // An empty list whose memory comes from the run's machine, and which ends
  // the run when it has no more.
  explicit FileList(Context& context);
  FileList(const FileList&) = delete;
  FileList& operator=(const FileList&) = delete;

  // Normalises a name as a source line gave it and appends it unless it is
  // empty, a standard unit or already listed (the first addition wins).
  // Ends the run with 203 when memory for the node cannot be had.
  void AddFile(const ShortText& name, bool fExplicit) override;

  // Gives every node and the index back to the machine and leaves the list
  // empty. No node may be used afterwards.
  void Release();

  FileNode* Head = nullptr;
  FileNode* Tail = nullptr;     // meaningful only while Head is set
  FileNode* Current = nullptr;  // the cursor of the walks; AddFile leaves it alone

 private:
  bool IsListed(const ShortText& name) const;
  void Append(const ShortText& name, bool fExplicit);
  void Link(FileNode* node);
  void GrowIndexIfCrowded();
  [[noreturn]] void EndOutOfMemory();

  Context& context_;
  NodeArena arena_;
  // Chained buckets over the stored names, in the arena like the nodes.
  FileNode** buckets_ = nullptr;
  std::size_t bucketCount_ = 0;
  std::size_t nodeCount_ = 0;
};

}  // namespace talypack
