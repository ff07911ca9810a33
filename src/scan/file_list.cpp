#include "scan/file_list.h"

#include <cstdint>
#include <new>
#include <string_view>

#include "base/console.h"
#include "base/exit_codes.h"
#include "base/exit_path.h"

namespace talypack {

namespace {

constexpr int kStoredNameLength = 80;
constexpr std::string_view kStandardUnits[] = {"DOS", "CRT", "SYSTEM", "PRINTER", "OVERLAY"};
constexpr std::size_t kFirstBucketCount = 1024;

std::size_t HashOf(std::string_view name) {
  std::uint32_t hash = 2166136261u;  // FNV-1a
  for (char c : name) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return hash;
}

bool IsStandardUnit(const ShortText& name) {
  for (std::string_view unit : kStandardUnits) {
    if (name.View() == unit) return true;
  }
  return false;
}

}  // namespace

FileList::FileList(Context& context) : context_(context), arena_(context.machine) {}

void FileList::Link(FileNode* node) {
  FileNode*& bucket = buckets_[HashOf(node->Name) % bucketCount_];
  node->nextInBucket = bucket;
  bucket = node;
}

// Grows the index when its chains get long. Without memory for a larger one
// the old one stays: it still finds every name, only more slowly.
void FileList::GrowIndexIfCrowded() {
  if (buckets_ != nullptr && nodeCount_ < bucketCount_) return;
  std::size_t count = buckets_ == nullptr ? kFirstBucketCount : bucketCount_ * 2;
  void* memory = arena_.Allocate(count * sizeof(FileNode*));
  if (memory == nullptr) return;
  auto** fresh = static_cast<FileNode**>(memory);
  for (std::size_t i = 0; i < count; ++i) fresh[i] = nullptr;
  buckets_ = fresh;
  bucketCount_ = count;
  for (FileNode* node = Head; node != nullptr; node = node->Next) Link(node);
}

bool FileList::IsListed(const ShortText& name) const {
  if (buckets_ == nullptr) {
    // No memory could be had for an index yet: walk the list.
    for (FileNode* node = Head; node != nullptr; node = node->Next) {
      if (TextEqual(node->Name, name)) return true;
    }
    return false;
  }
  for (FileNode* node = buckets_[HashOf(name) % bucketCount_]; node != nullptr;
       node = node->nextInBucket) {
    if (TextEqual(node->Name, name)) return true;
  }
  return false;
}

void FileList::EndOutOfMemory() {
  // A progress line is always open while names are added.
  EndLine(context_);
  WriteLine(context_, "TALYPACK: Not enough memory for the list of files!");
  CutRunShort(context_, kExitOutOfMemory);
}

void FileList::Append(const ShortText& name, bool fExplicit) {
  void* memory = arena_.Allocate(sizeof(FileNode));
  if (memory == nullptr) EndOutOfMemory();
  auto* node = new (memory) FileNode;
  node->Name = name;
  node->fExplicit = fExplicit;
  if (Head == nullptr) {
    Head = node;
  } else {
    Tail->Next = node;
  }
  Tail = node;
  ++nodeCount_;
  if (buckets_ != nullptr) Link(node);
  GrowIndexIfCrowded();
}

void FileList::AddFile(const ShortText& name, bool fExplicit) {
  ShortText text = name;
  RemoveSpaces(text);
  if (text.Empty() || IsStandardUnit(text)) return;
  PathParts parts = SplitPath(text);
  if (parts.Ext.Empty() && !fExplicit) text = TextConcat({parts.Dir, parts.Name, ".PAS"});
  text.SetLength(kStoredNameLength);
  if (IsListed(text)) return;
  Append(text, fExplicit);
}

void FileList::Release() {
  Head = nullptr;
  Tail = nullptr;
  Current = nullptr;
  buckets_ = nullptr;
  bucketCount_ = 0;
  nodeCount_ = 0;
  arena_.Release();
}

}  // namespace talypack
