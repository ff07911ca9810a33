#include "scan/file_list.h"

#include <cstdint>
#include <new>
#include <string_view>

#include "run/console.h"
#include "run/driver.h"
#include "run/exit_path.h"
#include "scan/node_arena.h"

namespace talypack {

FileListLinks FileList;

namespace {

constexpr int kStoredNameLength = 80;
constexpr std::string_view kStandardUnits[] = {"DOS", "CRT", "SYSTEM", "PRINTER", "OVERLAY"};

// An index beside the list, so that a duplicate is found without walking the
// whole list: chained buckets over the stored names. It lives in the arena
// like the nodes and goes back with them.
constexpr std::size_t kFirstBucketCount = 1024;
FileNode** buckets = nullptr;
std::size_t bucketCount = 0;
std::size_t nodeCount = 0;

std::size_t HashOf(std::string_view name) {
  std::uint32_t hash = 2166136261u;  // FNV-1a
  for (char c : name) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return hash;
}

FileNode** NewBuckets(std::size_t count) {
  void* memory = ArenaAllocate(count * sizeof(FileNode*));
  if (memory == nullptr) return nullptr;
  auto** fresh = static_cast<FileNode**>(memory);
  for (std::size_t i = 0; i < count; ++i) fresh[i] = nullptr;
  return fresh;
}

void Link(FileNode* node) {
  FileNode*& bucket = buckets[HashOf(node->Name) % bucketCount];
  node->nextInBucket = bucket;
  bucket = node;
}

// Grows the index when its chains get long. Without memory for a larger one
// the old one stays: it still finds every name, only more slowly.
void GrowIndexIfCrowded() {
  if (buckets != nullptr && nodeCount < bucketCount) return;
  std::size_t count = buckets == nullptr ? kFirstBucketCount : bucketCount * 2;
  FileNode** fresh = NewBuckets(count);
  if (fresh == nullptr) return;
  buckets = fresh;
  bucketCount = count;
  for (FileNode* node = FileList.Head; node != nullptr; node = node->Next) Link(node);
}

bool IsListed(const ShortText& name) {
  if (buckets == nullptr) {
    // No memory could be had for an index yet: walk the list.
    for (FileNode* node = FileList.Head; node != nullptr; node = node->Next) {
      if (TextEqual(node->Name, name)) return true;
    }
    return false;
  }
  for (FileNode* node = buckets[HashOf(name) % bucketCount]; node != nullptr;
       node = node->nextInBucket) {
    if (TextEqual(node->Name, name)) return true;
  }
  return false;
}

bool IsStandardUnit(const ShortText& name) {
  for (std::string_view unit : kStandardUnits) {
    if (TextEqual(name, ShortText(unit))) return true;
  }
  return false;
}

void RemoveSpaces(ShortText& text) {
  for (int at = TextFind(" ", text); at > 0; at = TextFind(" ", text)) TextDelete(text, at, 1);
}

[[noreturn]] void EndOutOfMemory() {
  // A progress line is always open while names are added.
  EndLine();
  WriteLine("TALYPACK: Not enough memory for the list of files!");
  EndRun(kExitOutOfMemory);
}

void Append(const ShortText& name, bool fExplicit) {
  void* memory = ArenaAllocate(sizeof(FileNode));
  if (memory == nullptr) EndOutOfMemory();
  auto* node = new (memory) FileNode;
  node->Name = name;
  node->fExplicit = fExplicit;
  if (FileList.Head == nullptr) {
    FileList.Head = node;
  } else {
    FileList.Tail->Next = node;
  }
  FileList.Tail = node;
  ++nodeCount;
  if (buckets != nullptr) Link(node);
  GrowIndexIfCrowded();
}

}  // namespace

void AddFile(const ShortText& name, bool fExplicit) {
  ShortText text = name;
  RemoveSpaces(text);
  if (text.Empty() || IsStandardUnit(text)) return;
  PathParts parts = SplitPath(text);
  if (parts.Ext.Empty() && !fExplicit) text = TextConcat({parts.Dir, parts.Name, ".PAS"});
  text.SetLength(kStoredNameLength);
  if (IsListed(text)) return;
  Append(text, fExplicit);
}

void EmptyFileList() {
  FileList.Head = nullptr;
  FileList.Tail = nullptr;
  buckets = nullptr;
  bucketCount = 0;
  nodeCount = 0;
}

void ReleaseFileList() {
  EmptyFileList();
  FileList.Current = nullptr;
  ArenaRelease();
}

}  // namespace talypack
