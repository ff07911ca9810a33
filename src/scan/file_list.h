// The dependency list: every file the main source depends on, each once, in
// the order in which it was first named. The list owns its nodes; they live
// in its arena, and an index in a block of its own finds a duplicate without
// a walk, until Release gives all of it back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/context.h"
#include "base/short_text.h"
#include "scan/line_scanner.h"
#include "scan/node_arena.h"

namespace talypack {

// The longest name the list stores: a longer one keeps its first characters.
inline constexpr int kStoredNameLength = 80;

struct FileNode {
  ShortText Name{kStoredNameLength};  // normalised, cut to its room
  bool fExplicit = false;             // named in a special include comment: listed, never scanned
  bool fOpened = false;               // opened by the scan under its whole name: it exists
  bool fMissing = false;              // not on disk when the list was made
  // Where a folder of TALYPACK_DIRS held the file that Name did not find:
  // the path it is scanned, listed and archived under. Null when Name is.
  const ShortText* Found = nullptr;
  FileNode* Next = nullptr;
};

// The path the node's file is read and archived under.
inline const ShortText& PathOf(const FileNode& node) {
  return node.Found != nullptr ? *node.Found : node.Name;
}

// A file that a directive links into the program ({$L}, {$LINK}, {$R}),
// noted once by its normalised name, with the file that first named it.
struct LinkedFile {
  ShortText Name{kStoredNameLength};
  LinkedKind kind = LinkedKind::kObject;
  const FileNode* namedIn = nullptr;  // null: the main source
  LinkedFile* Next = nullptr;
};

// The name a source line gives, as the list would store it: without spaces,
// ".PAS" added to a name without extension that is not explicit, its first
// 80 characters. No for a name the list never holds: empty or a standard
// unit.
bool NormaliseListedName(const ShortText& name, bool fExplicit, ShortText& stored);

// The name of a linked file as the list notes it: without spaces, ".OBJ"
// or ".RES" added to a name without extension, its first 80 characters. No
// for a switch ("{$L+}", "{$R-}") or an empty name.
bool NormaliseLinkedName(LinkedKind kind, const ShortText& name, ShortText& stored);

// The hash by which the list's index finds a stored name.
std::uint32_t HashOfStoredName(std::string_view stored);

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
  // The same for a name NormaliseListedName gave, with its
  // HashOfStoredName: only looked up and appended.
  void AddStored(std::string_view stored, std::uint32_t hash, bool fExplicit);

  // Notes a linked file in the file being scanned (the node at Current, or
  // the main source before the walk): its name without spaces, ".OBJ" or
  // ".RES" added when it has no extension, once. Ends the run with 203 when
  // memory for it cannot be had.
  void AddLinked(LinkedKind kind, const ShortText& name) override;

  // Yes when a node holds exactly this name (as stored, not as found).
  bool IsListed(const ShortText& name) const;

  // Asks for the memory a lookup of the stored name will touch, so that the
  // lookups of a record's names wait for it together: the index's place of
  // the hash (Prefetch), then, once that has come, the node a matching tag
  // there leads to (PrefetchNode). A large list's index and nodes lie
  // beyond the caches.
  void Prefetch(std::uint32_t hash) const;
  void PrefetchNode(std::uint32_t hash) const;

  // Keeps a path in the list's memory for as long as the nodes live.
  const ShortText* KeepPath(const ShortText& path);

  // Gives every node and the index back to the machine and leaves the list
  // empty. No node may be used afterwards.
  void Release();

  FileNode* Head = nullptr;
  FileNode* Tail = nullptr;          // meaningful only while Head is set
  FileNode* Current = nullptr;       // the cursor of the walks; AddFile leaves it alone
  LinkedFile* LinkedHead = nullptr;  // the linked files, in the order first named

 private:
  // One place of the duplicate index: a node and the hash of its name,
  // which a lookup compares first, so that a name not listed is told from
  // the names in its way without touching their nodes.
  struct IndexEntry {
    std::uint32_t tag = 0;
    FileNode* node = nullptr;  // none: a free place, which ends a lookup
  };

  void* AllocateOrEnd(std::size_t bytes);
  // The index's place of the name: its node's, or the free one where it
  // would go.
  IndexEntry& PlaceOf(std::string_view name, std::uint32_t hash) const;
  bool IsListed(std::string_view name, std::uint32_t hash) const;
  void Append(std::string_view name, std::uint32_t hash, bool fExplicit);
  void GrowIndexIfCrowded();
  void FreeIndex();
  [[noreturn]] void EndOutOfMemory();

  Context& context_;
  NodeArena arena_;
  // Open addressing over the stored names, a power of two of places, at
  // most three quarters of them taken. None while no memory could be had
  // for it, or once a full index could not grow: then lookups walk the list.
  IndexEntry* buckets_ = nullptr;
  std::size_t bucketCount_ = 0;
  std::size_t nodeCount_ = 0;
  LinkedFile* linkedTail_ = nullptr;
};

}  // namespace talypack
