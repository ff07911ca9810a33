// A source file opened for reading by its DOS name: the one way the host
// opens a file to read, for the run and for the workers ahead of it alike.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/dos.h"
#include "platform/posix/directory_cache.h"

namespace dos::posix {

struct ReadableFile {
  int fd = -1;
  // A plain file: a read of it never waits, and one that gives fewer bytes
  // than asked for has met its end. Else a FIFO, which may keep a read
  // waiting for its writer.
  bool fPlain = false;
};

enum class ReadableKinds : bool {
  kAny,        // what the run opens: a plain file or a FIFO
  kPlainOnly,  // what a worker opens ahead of the run: a plain file only
};

// Opens the file by its path (OpenHostFile) and looks at it through the
// descriptor. It is opened non-blocking, so that a FIFO without
// a writer cannot hold up the open, and a FIFO is then set back to blocking:
// without a writer it reads as empty, with one it is read to its end. A
// character or block device is never read (a read that does not end, or a
// disk read raw): it is closed again and missing, 2. A directory is 5;
// every other failure the DOS error of the open. With kPlainOnly the file
// is opened at once when its directory's listing told it is a plain file;
// else it is looked at by its path first and only a plain file is opened: a
// FIFO is kOk without a descriptor (fd -1), since even opened only to be
// closed it would let a writer waiting for its reader go on; a directory or
// a device fails there as it does in the open.
Error OpenReadable(DirectoryCache& cache, std::string_view dosName, ReadableKinds kinds,
                   ReadableFile& file);

}  // namespace dos::posix
