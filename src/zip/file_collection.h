// Turns the names of the command line and of the list files into the files
// to store: DOS names and wildcards resolved on the host as talypack
// resolves them, each file with the entry name it is stored under.
#pragma once

#include <cstdint>
#include <ctime>
#include <ostream>
#include <string>
#include <vector>

#include "zip/command_line.h"
#include "zip/exit_codes.h"
#include "zip/host_files.h"

namespace talyzip {

struct SourceFile {
  std::string hostPath;  // as on disk: what messages name
  std::string entryName;
  std::time_t mtime = 0;
  std::uint64_t size = 0;
  std::uint32_t mode = 0;  // the Unix mode bits a ZIP entry records
  bool fReadOnly = false;
};

struct Collection {
  std::vector<SourceFile> files;  // in the order named, each entry name once
  ExitCode code = kSuccess;       // kFilesNotFound when a name matched nothing or was not stored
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
