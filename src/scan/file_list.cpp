#include "scan/file_list.h"

#include <cstdint>
#include <new>
#include <string_view>

#include "base/console.h"
#include "base/exit_codes.h"
#include "base/exit_path.h"

namespace talypack {

namespace {

constexpr std::string_view kStandardUnits[] = {"DOS", "CRT", "SYSTEM", "PRINTER", "OVERLAY"};
constexpr std::size_t kFirstBucketCount = 1024;

bool IsStandardUnit(const ShortText& name) {
  for (std::string_view unit : kStandardUnits) {
    if (name.View() == unit) return true;
  }
  return false;
}

}  // namespace

std::uint32_t HashOfStoredName(std::string_view stored) {
  std::uint32_t hash = 2166136261u;  // FNV-1a
  for (char c : stored) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return hash;
}

FileList::FileList(Context& context) : context_(context), arena_(context.machine) {}

FileList::IndexEntry& FileList::PlaceOf(std::string_view name, std::uint32_t hash) const {
  std::size_t mask = bucketCount_ - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    IndexEntry& entry = buckets_[at];
    if (entry.node == nullptr || (entry.tag == hash && entry.node->Name.View() == name)) {
      return entry;
    }
  }
}

void FileList::Prefetch(std::uint32_t hash) const {
  if (buckets_ != nullptr) __builtin_prefetch(&buckets_[hash & (bucketCount_ - 1)]);
}

void FileList::PrefetchNode(std::uint32_t hash) const {
  if (buckets_ == nullptr) return;
  std::size_t mask = bucketCount_ - 1;
  for (std::size_t at = hash & mask; buckets_[at].node != nullptr; at = (at + 1) & mask) {
    if (buckets_[at].tag == hash) {
      __builtin_prefetch(buckets_[at].node);
      return;
    }
  }
}

// Doubles the index when three quarters of it are taken: a lookup then
// compares a few tags, in a cache line or two. The index has blocks of its
// own, so that the one it outgrew goes back. Without memory for a larger
// one the old one stays while it has room, and goes when it is full: the
// lookups then walk the list, more slowly but finding every name.
void FileList::GrowIndexIfCrowded() {
  if (buckets_ != nullptr && 4 * nodeCount_ < 3 * bucketCount_) return;
  std::size_t count = bucketCount_ == 0 ? kFirstBucketCount : bucketCount_ * 2;
  void* memory = context_.machine.AllocateBlock(count * sizeof(IndexEntry));
  if (memory == nullptr) {
    if (nodeCount_ + 1 >= bucketCount_) FreeIndex();
    return;
  }
  auto* fresh = static_cast<IndexEntry*>(memory);
  for (std::size_t i = 0; i < count; ++i) new (&fresh[i]) IndexEntry;
  IndexEntry* old = buckets_;
  std::size_t oldCount = bucketCount_;
  buckets_ = fresh;
  bucketCount_ = count;
  if (old != nullptr) {
    // The names are all different: each goes to the first free place from
    // its hash, and no node is touched (a large list's nodes lie beyond
    // the caches, where a look at each one's name would wait for it).
    std::size_t mask = count - 1;
    for (std::size_t i = 0; i < oldCount; ++i) {
      if (old[i].node == nullptr) continue;
      std::size_t at = old[i].tag & mask;
      while (fresh[at].node != nullptr) at = (at + 1) & mask;
      fresh[at] = old[i];
    }
    context_.machine.FreeBlock(old, oldCount * sizeof(IndexEntry));
  } else {
    for (FileNode* node = Head; node != nullptr; node = node->Next) {
      std::uint32_t hash = HashOfStoredName(node->Name.View());
      PlaceOf(node->Name.View(), hash) = {hash, node};
    }
  }
}

void FileList::FreeIndex() {
  if (buckets_ != nullptr) context_.machine.FreeBlock(buckets_, bucketCount_ * sizeof(IndexEntry));
  buckets_ = nullptr;
}

bool FileList::IsListed(std::string_view name, std::uint32_t hash) const {
  if (buckets_ != nullptr) return PlaceOf(name, hash).node != nullptr;
  for (FileNode* node = Head; node != nullptr; node = node->Next) {
    if (node->Name.View() == name) return true;
  }
  return false;
}

bool FileList::IsListed(const ShortText& name) const {
  return IsListed(name.View(), HashOfStoredName(name.View()));
}

void FileList::EndOutOfMemory() {
  // A progress line is always open while names are added.
  EndLine(context_);
  WriteLine(context_, "TALYPACK: Not enough memory for the list of files!");
  CutRunShort(context_, kExitOutOfMemory);
}

void* FileList::AllocateOrEnd(std::size_t bytes) {
  void* memory = arena_.Allocate(bytes);
  // Does not return, so callers can build in the memory without a null check.
  if (memory == nullptr) EndOutOfMemory();
  return memory;
}

void FileList::Append(std::string_view name, std::uint32_t hash, bool fExplicit) {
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
  if (buckets_ != nullptr) PlaceOf(name, hash) = {hash, node};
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

void FileList::AddStored(std::string_view stored, std::uint32_t hash, bool fExplicit) {
  if (!IsListed(stored, hash)) Append(stored, hash, fExplicit);
}

void FileList::AddFile(const ShortText& name, bool fExplicit) {
  ShortText stored(kStoredNameLength);
  if (NormaliseListedName(name, fExplicit, stored)) {
    AddStored(stored.View(), HashOfStoredName(stored.View()), fExplicit);
  }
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
  FreeIndex();
  bucketCount_ = 0;
  nodeCount_ = 0;
  arena_.Release();
}

}  // namespace talypack
