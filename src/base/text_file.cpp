#include "base/text_file.h"

#include <cstring>

namespace talypack {

namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kCtrlZ = '\x1A';

// Refills the buffer when every byte in it is taken. Returns no when the file
// has nothing more to give: its end, or a read error, which reads as its end.
bool Refill(dos::Machine& machine, TextFile& file) {
  if (file.next < file.filled) return true;
  if (file.fSourceDone) return false;
  std::size_t got = 0;
  dos::Error error = machine.ReadFile(file.handle, file.buffer, sizeof file.buffer, got);
  file.next = 0;
  file.filled = error == dos::kOk ? got : 0;
  if (file.filled == 0) file.fSourceDone = true;
  return file.filled > 0;
}

// The first CR or ^Z in [from, to), or to when there is none.
const char* FindLineStop(const char* from, const char* to) {
  for (const char* p = from; p < to; ++p) {
    if (*p == kCr || *p == kCtrlZ) return p;
  }
  return to;
}

void Reset(TextFile& file, TextFile::Mode mode, dos::Handle handle) {
  file.mode = mode;
  file.handle = handle;
  file.next = 0;
  file.filled = 0;
  file.fSourceDone = false;
}

dos::Error FlushWrites(dos::Machine& machine, TextFile& file) {
  if (file.filled == 0) return dos::kOk;
  dos::Error error = machine.WriteFile(file.handle, file.buffer, file.filled);
  file.filled = 0;
  return error;
}

}  // namespace

dos::Error OpenForReading(Context& context, TextFile& file, const ShortText& name) {
  file.name = name;
  dos::Handle handle = -1;
  dos::Error error = context.machine.OpenForRead(file.name, handle);
  if (error != dos::kOk) return error;
  Reset(file, TextFile::Mode::kReading, handle);
  return dos::kOk;
}

dos::Error CreateForWriting(Context& context, TextFile& file, const ShortText& name) {
  file.name = name;
  dos::Handle handle = -1;
  dos::Error error = context.machine.CreateForWrite(file.name, handle);
  if (error != dos::kOk) return error;
  Reset(file, TextFile::Mode::kWriting, handle);
  return dos::kOk;
}

bool AtEndOfText(Context& context, TextFile& file) {
  if (file.mode != TextFile::Mode::kReading || !Refill(context.machine, file)) return true;
  return file.buffer[file.next] == kCtrlZ;
}

void ReadTextLine(Context& context, TextFile& file, ShortText& line) {
  line = std::string_view();
  if (file.mode != TextFile::Mode::kReading) return;
  // Take bytes up to the next CR or ^Z, at most 255 of them.
  char* out = line.Data();
  int taken = 0;
  bool atStop = false;
  while (!atStop && taken < ShortText::kMaxLength && Refill(context.machine, file)) {
    const char* from = file.buffer + file.next;
    std::size_t room = static_cast<std::size_t>(ShortText::kMaxLength - taken);
    const char* to = from + std::min(room, file.filled - file.next);
    const char* stop = FindLineStop(from, to);
    std::size_t count = static_cast<std::size_t>(stop - from);
    std::memcpy(out + taken, from, count);
    taken += static_cast<int>(count);
    file.next += count;
    atStop = stop < to;
  }
  line = std::string_view(out, static_cast<std::size_t>(taken));
  // Skip through the next CR and one LF right after it, but never past a ^Z.
  while (Refill(context.machine, file)) {
    char c = file.buffer[file.next];
    if (c == kCtrlZ) return;
    ++file.next;
    if (c == kCr) break;
  }
  if (Refill(context.machine, file) && file.buffer[file.next] == kLf) ++file.next;
}

dos::Error WriteTextLine(Context& context, TextFile& file, const ShortText& text) {
  if (file.mode != TextFile::Mode::kWriting) return dos::kInvalidHandle;
  std::size_t size = static_cast<std::size_t>(text.Length()) + 2;
  if (file.filled + size > TextFile::kWriteBufferSize) {
    dos::Error error = FlushWrites(context.machine, file);
    if (error != dos::kOk) return error;
  }
  std::memcpy(file.buffer + file.filled, text.View().data(),
              static_cast<std::size_t>(text.Length()));
  file.filled += static_cast<std::size_t>(text.Length());
  file.buffer[file.filled++] = kCr;
  file.buffer[file.filled++] = kLf;
  return dos::kOk;
}

dos::Error CloseTextFile(Context& context, TextFile& file) {
  if (file.mode == TextFile::Mode::kClosed) return dos::kInvalidHandle;
  dos::Error error =
      file.mode == TextFile::Mode::kWriting ? FlushWrites(context.machine, file) : dos::kOk;
  dos::Error closeError = context.machine.CloseFile(file.handle);
  Reset(file, TextFile::Mode::kClosed, -1);
  return error != dos::kOk ? error : closeError;
}

dos::Error EraseFile(Context& context, TextFile& file) {
  return context.machine.EraseFile(file.name);
}

}  // namespace talypack
