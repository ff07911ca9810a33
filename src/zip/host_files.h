// What talyzip needs of the host beyond libzip, the same on every host: DOS
// names resolved to host paths as talypack resolves them, the entries a
// name with wildcards matches, the kind, identity, size and time of a file,
// a file opened for reading. Each host has its file of these beside this
// one (posix/, win32/).
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"

namespace talyzip::host {

// The program's arguments after its name, in the spelling of DOS names on
// this host (the OEM code page on Windows, as talypack writes the names it
// passes), with standard output and error set to pass bytes as they are, so
// that talyzip prints the same bytes on every host.
std::vector<std::string> StartProgram(int argc, char** argv);

// What the host keeps of the directories it has looked through for names,
// so that a run reads each at most once (a POSIX host reads a directory to
// find a name in any letter case; Windows keeps nothing). One per run,
// passed to every lookup.
class Listings {
 public:
  Listings();
  ~Listings();
  Listings(const Listings&) = delete;
  Listings& operator=(const Listings&) = delete;

  struct Kept;  // each host's own
  Kept& kept() { return *kept_; }
  // Lets go of all that is kept, once the files to store are collected.
  void Forget();

 private:
  std::unique_ptr<Kept> kept_;
};

// The archive's DOS name as this host makes it: as typed on POSIX, where
// a name in another letter case is another file (and, like every DOS name,
// found in any case when only that exists); upper-cased on Windows, as DOS
// names are.
std::string ArchiveName(const std::string& typed);

// A host path is text: libzip takes it as it is (UTF-8 on Windows).
std::string HostPath(Listings& listings, std::string_view dosName);
std::filesystem::path FileSystemPath(const std::string& hostPath);

struct DirectoryMatch {
  std::string hostPath;  // the entry, as HostPath would name it
  std::string hostName;  // the entry's own name, as on disk
};

// The entries the DOS name matches, in byte order of their names; a name
// without wildcards matches its entry, whatever its kind.
dos::Error MatchEntries(Listings& listings, std::string_view dosPattern,
                        std::vector<DirectoryMatch>& matches);

// The path of an entry that MatchEntries found, each of its parts spelt as
// its directory lists it, so that a name typed in another letter case gives
// the names on disk: on POSIX the path itself, whose parts the name lookup
// took from the listings; on Windows each part as found there, in the OEM
// code page.
std::string NamesOnDisk(const std::string& hostPath);

enum class Kind { kFile, kDirectory, kLink, kOther };

struct FileStatus {
  Kind kind = Kind::kOther;
  std::uint64_t volume = 0;  // with index, the file's identity on this host
  std::uint64_t index = 0;
  std::uint64_t size = 0;
  std::time_t mtime = 0;
  bool fReadOnly = false;
  std::uint32_t unixMode = 0;  // as a ZIP entry records it
};

// False, with errno set, when there is no such entry. A link is followed
// unless told not to.
bool Status(const std::string& hostPath, FileStatus& status, bool followLinks = true);

// A descriptor to read the file with ReadAt or ReadOn and close(), in
// binary, or -1 with errno set (EINTR when a signal came while the open
// waited, as for a FIFO that no writer opens).
int OpenToRead(const std::string& hostPath);
// Reads up to size bytes from the offset on, as pread does, again when a
// signal cut it short: the count read (0 at the end), or -1 with errno set.
std::int64_t ReadAt(int fd, void* buffer, std::size_t size, std::uint64_t offset);
// Reads up to size bytes from where the last read ended, as read does, so
// that a pipe can be read too: the count, or -1 with errno set (EINTR when
// a signal came first).
std::int64_t ReadOn(int fd, void* buffer, std::size_t size);

// The most memory the process may map (the lower of its address-space and
// data limits), the largest value when it has no limit.
std::uint64_t MemoryLimit();

// Under a memory limit, has every thread allocate from one heap: glibc
// otherwise reserves 64 MiB of address space for each thread's own heap,
// which a limit of a few hundred MiB cannot hold for every processor.
void ShareOneHeapWhenLimited();

// A new file beside the path, named after it with six more characters
// (NAME.ZIP.a1B2c3), open for writing in binary and readable as a file
// made by the user (umask); -1 with errno set.
int CreateBeside(const std::string& hostPath, std::string& createdPath);
// Writes all the bytes at the offset, again where a write is cut short;
// false with errno set.
bool WriteAt(int fd, const void* data, std::size_t size, std::uint64_t offset);
// Puts the file in the place of another, replacing it whole; false with
// errno set.
bool MoveOver(const std::string& fromHostPath, const std::string& toHostPath);

// The local time of the moment, false when the host cannot tell it.
bool LocalTime(std::time_t moment, std::tm& local);

// Names the host's time zone once for the C library, when the environment
// leaves it to the default: glibc otherwise looks at /etc/localtime again on
// every conversion, and libzip converts the time of every entry it reads or
// writes: a system call per entry. (Windows' C library reads it once.)
void SettleTimeZone();

}  // namespace talyzip::host
