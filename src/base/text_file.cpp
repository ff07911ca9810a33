#include "base/text_file.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/byte_block.h"

namespace talypack {

namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kCtrlZ = '\x1A';

// Reads the next block into the buffer, whose bytes are all taken. Returns
// no when the file has nothing more to give: its end, or a read error, which
// reads as its end.
bool ReadNextBlock(dos::Machine& machine, TextFile& file) {
  if (file.fSourceDone) return false;
  std::size_t got = 0;
  dos::Error error = machine.ReadFile(file.handle, file.buffer, sizeof file.buffer, got);
  file.next = 0;
  file.filled = error == dos::kOk ? got : 0;
  if (file.filled == 0) file.fSourceDone = true;
  return file.filled > 0;
}

// Yes when a byte is waiting in the buffer, after a refill when none was.
// The machine is reached only for the refill.
bool Refill(Context& context, TextFile& file) {
  return file.next < file.filled || ReadNextBlock(context.machine, file);
}

bool IsLineStop(char c) { return c == kCr || c == kLf || c == kCtrlZ; }

// The first CR, LF or ^Z in [from, to), or to when there is none, sixteen
// bytes at a time: the lowest place set in a block is the first in the file.
const char* FindLineStop(const char* from, const char* to) {
  const char* p = from;
  for (; to - p >= static_cast<std::ptrdiff_t>(sizeof(Block)); p += sizeof(Block)) {
    Block block = LoadBlock(p);
    Block stops = (block == kCr) | (block == kLf) | (block == kCtrlZ);
    if (std::uint64_t low = LowWord(stops); low != 0) return p + std::countr_zero(low) / 8;
    if (std::uint64_t high = HighWord(stops); high != 0) return p + 8 + std::countr_zero(high) / 8;
  }
  for (; p < to; ++p) {
    if (IsLineStop(*p)) return p;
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

// The line that begins at block[next] and its line end, taken when the
// bytes block[next..filled) tell where both end; none when they do not. When
// the bytes are the rest of the text (fLast), they always tell. Else the
// line must end within 255 bytes at a stop that needs no further byte to
// pass: an LF, a ^Z, or a CR with a byte behind it.
bool TakeLine(const char* block, std::size_t& next, std::size_t filled, bool fLast,
              std::string_view& line) {
  const char* from = block + next;
  const char* end = block + filled;
  const char* stop =
      FindLineStop(from, from + std::min<std::size_t>(ShortText::kMaxLength, end - from));
  bool fCut = stop != end && !IsLineStop(*stop);
  if (!fLast && (stop == end || fCut || (*stop == kCr && stop + 1 == end))) return false;
  line = std::string_view(from, static_cast<std::size_t>(stop - from));
  // The rest of a cut line is skipped up to its line end.
  if (fCut) stop = FindLineStop(stop, end);
  next = static_cast<std::size_t>(stop - block);
  if (stop == end || *stop == kCtrlZ) return true;
  ++next;
  if (*stop == kCr && next < filled && block[next] == kLf) ++next;
  return true;
}

bool TakeLineInPlace(TextFile& file, std::string_view& line) {
  return TakeLine(file.buffer, file.next, file.filled, false, line);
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
  if (file.mode != TextFile::Mode::kReading || !Refill(context, file)) return true;
  return file.buffer[file.next] == kCtrlZ;
}

std::string_view ReadTextLineInPlace(Context& context, TextFile& file, ShortText& spill) {
  std::string_view line;
  if (file.mode == TextFile::Mode::kReading && Refill(context, file) &&
      TakeLineInPlace(file, line)) {
    return line;
  }
  ReadTextLine(context, file, spill);
  return spill.View();
}

void ReadTextLine(Context& context, TextFile& file, ShortText& line) {
  line = std::string_view();
  if (file.mode != TextFile::Mode::kReading) return;
  // Take bytes up to the next line end or ^Z, at most 255 of them.
  char* out = line.Data();
  int taken = 0;
  bool atStop = false;
  while (!atStop && taken < ShortText::kMaxLength && Refill(context, file)) {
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
  // Skip through the line end (after a cut line, the rest of it first): a CR
  // with one LF right after it, a CR alone, or an LF alone. Never past a ^Z.
  while (Refill(context, file)) {
    const char* from = file.buffer + file.next;
    const char* stop = FindLineStop(from, file.buffer + file.filled);
    file.next += static_cast<std::size_t>(stop - from);
    if (file.next == file.filled) continue;
    if (*stop == kCtrlZ) return;
    ++file.next;
    if (*stop == kLf) return;
    break;
  }
  // The LF of a CR LF may be the first byte of the next buffer.
  if (Refill(context, file) && file.buffer[file.next] == kLf) ++file.next;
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

bool AtEndOfText(const TextInMemory& text) {
  return text.next == text.bytes.size() || text.bytes[text.next] == kCtrlZ;
}

std::string_view ReadTextLine(TextInMemory& text) {
  std::string_view line;
  if (text.next < text.bytes.size()) {
    TakeLine(text.bytes.data(), text.next, text.bytes.size(), true, line);
  }
  return line;
}

void TextInPieces::Add(std::size_t got, bool fLast) {
  filled_ += got;
  fLast_ = fLast;
}

TextInPieces::Next TextInPieces::ReadTextLine(std::string_view& line) {
  for (;;) {
    if (next_ == filled_) {
      if (fLast_) return Next::kEnd;
      // Nothing is left to keep: the next piece fills the whole buffer.
      next_ = filled_ = 0;
      return Next::kPiece;
    }
    if (fAfterCr_) {
      fAfterCr_ = false;
      if (buffer_[next_] == kLf) ++next_;
      continue;
    }
    if (fSkipping_) {
      const char* stop = FindLineStop(buffer_ + next_, buffer_ + filled_);
      next_ = static_cast<std::size_t>(stop - buffer_);
      if (next_ == filled_) continue;
      fSkipping_ = false;
      if (*stop == kCtrlZ) return Next::kEnd;
      ++next_;
      fAfterCr_ = *stop == kCr;
      continue;
    }
    if (buffer_[next_] == kCtrlZ) return Next::kEnd;
    if (TakeLine(buffer_, next_, filled_, fLast_, line)) return Next::kLine;
    // The line has no stop in its first 255 bytes: they are the line, and
    // the rest of it is skipped, here and in the pieces after.
    const char* from = buffer_ + next_;
    std::size_t left = filled_ - next_;
    constexpr auto kLongest = static_cast<std::size_t>(ShortText::kMaxLength);
    if (left > kLongest && FindLineStop(from, from + kLongest) == from + kLongest) {
      line = std::string_view(from, kLongest);
      next_ += kLongest;
      fSkipping_ = true;
      return Next::kLine;
    }
    // Its end is in the next piece: what is left of it moves to the front.
    std::memmove(buffer_, from, left);
    next_ = 0;
    filled_ = left;
    return Next::kPiece;
  }
}

dos::Error EraseFile(Context& context, TextFile& file) {
  return context.machine.EraseFile(file.name);
}

}  // namespace talypack
