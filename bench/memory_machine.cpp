/*
 * Serves file calls from the strings in files through a single cursor: OpenForRead sets it,
 * ReadFile moves it on, CloseFile frees it for the next open. It points into the map, so an open
 * entry must stay unchanged.
 */
#include "memory_machine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace bench {

namespace {
constexpr dos::Handle kHandle = 5;
}

dos::Error MemoryMachine::OpenForRead(std::string_view name, dos::Handle& handle) {
  auto found = files.find(name);
  if (found == files.end()) return dos::kFileNotFound;
  if (open_ != nullptr) return dos::kTooManyOpenFiles;
  open_ = &found->second;
  offset_ = 0;
  handle = kHandle;
  return dos::kOk;
}

dos::Error MemoryMachine::ReadFile(dos::Handle handle, char* buffer, std::size_t size,
                                   std::size_t& got) {
  got = 0;
  if (handle != kHandle || open_ == nullptr) return dos::kInvalidHandle;
  // The offset never passes the end, so the subtraction cannot wrap; at the end a read gives kOk
  // with 0 bytes.
  got = std::min(size, open_->size() - offset_);
  std::memcpy(buffer, open_->data() + offset_, got);
  offset_ += got;
  return dos::kOk;
}

dos::Error MemoryMachine::CloseFile(dos::Handle handle) {
  if (handle != kHandle || open_ == nullptr) return dos::kInvalidHandle;
  open_ = nullptr;
  return dos::kOk;
}

void* MemoryMachine::AllocateBlock(std::size_t bytes) { return std::malloc(bytes); }

void MemoryMachine::FreeBlock(void* block, std::size_t) { std::free(block); }

void MemoryMachine::Terminate(std::uint8_t exitCode) {
  // The process exits with 1 whatever exitCode is, even 0.
  std::fprintf(stderr, "the run ended with exit code %u\n", exitCode);
  std::exit(1);
}

}  // namespace bench
