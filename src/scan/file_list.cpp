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

void* FileList::AllocateOrEnd(std::size_t bytes) {
  void* memory = arena_.Allocate(bytes);
  if (memory == nullptr) EndOutOfMemory();
  return memory;
}

void FileList::Append(const ShortText& name, bool fExplicit) {
  auto* node = new (AllocateOrEnd(sizeof(FileNode))) FileNode;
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

bool NormaliseListedName(const ShortText& name, bool fExplicit, ShortText& stored) {
  ShortText text = name;
  RemoveSpaces(text);
  if (text.Empty() || IsStandardUnit(text)) return false;
  PathParts parts = SplitPath(text);
  if (parts.Ext.Empty() && !fExplicit) text = TextConcat({parts.Dir, parts.Name, ".PAS"});
  text.SetLength(kStoredNameLength);
  stored = text;
  return true;
}

void FileList::AddFile(const ShortText& name, bool fExplicit) {
  ShortText text(kStoredNameLength);
  if (!NormaliseListedName(name, fExplicit, text) || IsListed(text)) return;
  Append(text, fExplicit);
}

bool NormaliseLinkedName(LinkedKind kind, const ShortText& name, ShortText& stored) {
  ShortText text = name;
  RemoveSpaces(text);
  // "+" and "-" behind the letter make a switch, not a file.
  if (text.Empty() || text.At(1) == '+' || text.At(1) == '-') return false;
  PathParts parts = SplitPath(text);
  if (parts.Ext.Empty()) {
    text = TextConcat({parts.Dir, parts.Name, kind == LinkedKind::kObject ? ".OBJ" : ".RES"});
  }
  text.SetLength(kStoredNameLength);
  stored = text;
  return true;
}

void FileList::AddLinked(LinkedKind kind, const ShortText& name) {
  ShortText text(kStoredNameLength);
  if (!NormaliseLinkedName(kind, name, text)) return;
  // A program links few files: a walk finds one noted before.
  for (const LinkedFile* linked = LinkedHead; linked != nullptr; linked = linked->Next) {
    if (TextEqual(linked->Name, text)) return;
  }
  auto* linked = new (AllocateOrEnd(sizeof(LinkedFile))) LinkedFile;
  linked->Name = text;
  linked->kind = kind;
  linked->namedIn = Current;
  (LinkedHead == nullptr ? LinkedHead : linkedTail_->Next) = linked;
  linkedTail_ = linked;
}

const ShortText* FileList::KeepPath(const ShortText& path) {
  return new (AllocateOrEnd(sizeof(ShortText))) ShortText(path);
}

void FileList::Release() {
  Head = nullptr;
  Tail = nullptr;
  Current = nullptr;
  LinkedHead = nullptr;
  linkedTail_ = nullptr;
  buckets_ = nullptr;
  bucketCount_ = 0;
  nodeCount_ = 0;
  arena_.Release();
}

}  // namespace talypack
