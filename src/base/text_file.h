// DOS text files, read and written line by line. A line ends at CR, at
// CR LF, or at an LF that does not follow a CR, so that files with LF-only
// line ends, as many of today's checkouts have, read line by line too; ^Z
// ends the readable text; a line is cut at 255 characters. Written lines end
// with CR LF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/context.h"
#include "base/short_text.h"
#include "platform/dos.h"

namespace talypack {

struct TextFile {
  enum class Mode : std::uint8_t { kClosed, kReading, kWriting };
  static constexpr std::size_t kReadBufferSize = 64 * 1024;
  static constexpr std::size_t kWriteBufferSize = 4 * 1024;

  static constexpr int kNameLength = 79;

  ShortText name{kNameLength};  // a longer name is cut to its first 79 characters
  Mode mode = Mode::kClosed;
  dos::Handle handle = -1;
  // Reading: the bytes buffer[next..filled) are read but not yet taken.
  std::size_t next = 0;
  std::size_t filled = 0;
  bool fSourceDone = false;  // the end of the file, or a read error, was met
  char buffer[kReadBufferSize];
};

// Yes when an open takes the name whole; a longer one is cut to its first
// kNameLength characters, and so names another file.
inline bool OpensWhole(const ShortText& name) { return name.Length() <= TextFile::kNameLength; }

// Opens an existing file for reading only. 2 when it does not exist, 3 when
// its directory does not exist, else the DOS error of the failure.
dos::Error OpenForReading(Context& context, TextFile& file, const ShortText& name);
// Creates the file, or empties an existing one, for writing.
dos::Error CreateForWriting(Context& context, TextFile& file, const ShortText& name);
// Reads the next line, without its line end, at most 255 characters.
void ReadTextLine(Context& context, TextFile& file, ShortText& line);
// The same line, read where it lies in the file's buffer when it lies there
// whole; else it is put together in spill. The bytes stay valid until the
// next read of the file.
std::string_view ReadTextLineInPlace(Context& context, TextFile& file, ShortText& spill);
// Yes when no byte is left or the next byte is ^Z; takes no byte.
bool AtEndOfText(Context& context, TextFile& file);
// Writes the text and CR LF. Bytes may be held in the buffer: a failure to
// write them shows at a later call or at CloseTextFile (101 when the disk
// cannot take them all).
dos::Error WriteTextLine(Context& context, TextFile& file, const ShortText& text);
// Writes out what is buffered, then closes; the handle is closed in any case.
dos::Error CloseTextFile(Context& context, TextFile& file);
// Deletes the file named in the (closed) handle.
dos::Error EraseFile(Context& context, TextFile& file);

// A text held whole in memory, read line by line by the same rules as a
// file, from its first byte.
struct TextInMemory {
  std::string_view bytes;
  std::size_t next = 0;  // the first byte not yet taken
};

// Yes when no byte is left or the next byte is ^Z.
bool AtEndOfText(const TextInMemory& text);
// The next line, without its line end, at most 255 characters, where it
// lies in the text.
std::string_view ReadTextLine(TextInMemory& text);

// A text too large for one buffer, read into it in pieces, line by line by
// the same rules as a file. Each piece goes in behind the bytes the lines
// before it left (at most a line's worth): PieceAt, PieceRoom, then Add.
class TextInPieces {
 public:
  // The buffer must hold more than a line of 255 characters and its end.
  TextInPieces(char* buffer, std::size_t room) : buffer_(buffer), room_(room) {}

  char* PieceAt() const { return buffer_ + filled_; }
  std::size_t PieceRoom() const { return room_ - filled_; }
  // A piece of got bytes was read in at PieceAt; fLast for the text's last.
  void Add(std::size_t got, bool fLast);

  enum class Next : std::uint8_t { kLine, kPiece, kEnd };
  // kLine with the next line (valid until the next call); kPiece when the
  // line goes on past the bytes read, so that the next piece is to be
  // added; kEnd at the end of the text or a ^Z.
  Next ReadTextLine(std::string_view& line);

 private:
  char* buffer_;
  std::size_t room_;
  // The bytes buffer_[next_..filled_) are read but not yet taken.
  std::size_t next_ = 0;
  std::size_t filled_ = 0;
  bool fLast_ = false;
  bool fSkipping_ = false;  // in the rest of a cut line, up to its line end
  bool fAfterCr_ = false;   // a line end was a CR: an LF right behind it is its own
};

}  // namespace talypack
