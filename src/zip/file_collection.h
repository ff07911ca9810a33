// Turns the names of the command line and of the list files into the files
// to store: DOS names and wildcards resolved on the host as talypack
// resolves them, each file with the entry name it is stored under.
#pragma once

#include <cstdint>
#include <ctime>
#include <deque>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "zip/command_line.h"
#include "zip/exit_codes.h"
#include "zip/host_files.h"

namespace talyzip {

// Text kept as long as the collection, in large chunks, so that a name
// costs its bytes and no allocation of its own: an archive may be given
// hundreds of thousands of files.
class NameStore {
 public:
  // The two texts, each ended by a NUL, one after the other; they stay
  // where they are when the store is moved.
  const char* Keep(std::string_view first, std::string_view second);

 private:
  std::vector<std::unique_ptr<char[]>> chunks_;
  std::size_t used_ = 0;  // of the last chunk
  std::size_t size_ = 0;  // of the last chunk
};

struct SourceFile {
  // The path as on disk (what messages name), and the entry name after it.
  const char* HostPath() const { return names; }
  const char* EntryName() const { return names + entryStart; }

  const char* names;  // in the collection's NameStore
  std::uint32_t entryStart;
  std::uint32_t mode;  // the Unix mode bits a ZIP entry records
  std::time_t mtime;
  std::uint64_t size;
  bool fReadOnly;
};

struct Collection {
  // In the order named, each entry name once; a deque, so that each stays
  // where it was made (no copies as it grows, and names may refer to it).
  std::deque<SourceFile> files;
  NameStore names;
  ExitCode code = kSuccess;  // kFilesNotFound when a name matched nothing or was not stored
};

// Appends the names of a list file: one per line, LF or CR LF, blanks around
// a name and empty lines ignored, a UTF-8 byte-order mark at its start
// skipped. False when the file cannot be read, or when the run was
// interrupted while it was waited for.
bool ReadListFile(host::Listings& listings, const std::string& dosName,
                  std::vector<std::string>& names);

// The files the names denote. The archive itself (archiveHostPath) is never
// one of them. Warnings go to messages.
Collection CollectFiles(const std::vector<std::string>& names, const Settings& settings,
                        host::Listings& listings, const std::string& archiveHostPath,
                        std::ostream& messages);

}  // namespace talyzip
