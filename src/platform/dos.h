// The operating-system services the tool uses, in DOS terms: DOS file names,
// DOS error numbers returned as values, a directory search with an attribute
// mask, a current drive and directory, an environment block, a child run with
// a command tail, console output and process exit.
//
// A run works on one Machine, which it is given when it is built: the host
// layer in a real process, the simulated DOS machine in tests. Both keep the
// contract below, with one error number for each case (the contract tests
// in tests/platform hold both to it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

// 0 for success, else a DOS error number.
using Error = std::uint16_t;

inline constexpr Error kOk = 0;
inline constexpr Error kFileNotFound = 2;
inline constexpr Error kPathNotFound = 3;
inline constexpr Error kTooManyOpenFiles = 4;
inline constexpr Error kAccessDenied = 5;
inline constexpr Error kInvalidHandle = 6;
inline constexpr Error kNotEnoughMemory = 8;
inline constexpr Error kInvalidFormat = 11;
inline constexpr Error kNoMoreFiles = 18;
inline constexpr Error kWriteIncomplete = 101;
inline constexpr Error kDeviceError = 150;  // plus the critical-error code
inline constexpr Error kWriteProtected = kDeviceError + 0;
inline constexpr Error kDriveNotReady = kDeviceError + 2;
inline constexpr Error kGeneralFailure = kDeviceError + 12;

// Attribute mask of a directory search that finds entries of every kind:
// read-only, hidden, system, volume label, directory, archive. It is the
// only mask the tool uses, and the hosts, which have no hidden, system or
// label entries to leave out, take every search as made with it. The mask
// stays in FindFirst all the same: on DOS (and on the simulated DOS
// machine) a search without these bits does not find a hidden or system
// file, so the mask is what makes the tool find and pack one.
inline constexpr std::uint8_t kAnyAttribute = 0x3F;

using Handle = int;

// How a child run ended: its exit code 0 to 255, or kKilled.
inline constexpr int kKilled = -1;

// The run's reaction to a break, with the data it was registered with.
using BreakHandler = void (*)(void* data);

// The lengths of path text a machine holds whole in a program search. DOS
// holds a directory of 67 characters (with its closing "\"), searches the
// first 255 characters of PATH, gives a found path of up to 255 and takes
// the first 79 characters of a name to search for; it cuts a longer text to
// its capacity. A host's paths are longer: there a text that does not fit
// is skipped, never used cut. The texts are the tool's bounded texts, so no
// capacity but that of PATH passes 255.
struct PathCapacities {
  int directory;
  std::size_t pathVariable;
  int result;
  int searchName;
  bool fCutsToFit;
};

inline constexpr PathCapacities kDosCapacities = {67, 255, 255, 79, true};
// Today's hosts: the longest text the tool holds, 255 characters; a host
// path is taken whole up to it and skipped beyond it, and PATH is read whole.
inline constexpr PathCapacities kHostCapacities = {255, static_cast<std::size_t>(-1), 255, 255,
                                                   false};

// What the core's scan of one file found, made where the machine read the
// file, which may be ahead of the run on another thread. The host keeps it
// and hands it back whole; what it holds is the core's alone.
struct ScanRecord {
  static constexpr std::size_t kRoom = 2000;
  std::uint32_t lines = 0;    // lines the scan read
  std::uint8_t endState = 0;  // the scan's state at the file's end
  std::uint16_t size = 0;     // bytes[0..size) hold what the scan found
  char bytes[kRoom];
};

// The core's scan of a file's bytes, from a scan's first state: fills the
// record and returns yes, or no when the record cannot hold what it found.
// Safe to run on several threads at once, each with its own record.
using FileScanner = bool (*)(std::string_view bytes, ScanRecord& record);

// One entry of a directory listing.
struct ListedEntry {
  std::string name;
  bool fDirectory = false;
};

class Machine {
 public:
  virtual ~Machine() = default;

  // Program parameters: the command tail split at every run of bytes of
  // value 32 or less. Index 1 is the first parameter; an index beyond the
  // count gives "".
  virtual int ParamCount() const = 0;
  virtual std::string ParamStr(int index) const = 0;
  // No when the host gave parameters that a DOS command line cannot carry
  // whole: more than it holds, or a text it has no way to quote.
  virtual bool ParamsCarried() const = 0;

  // Writes the bytes to standard output; 101 when the device takes no more,
  // 6 when there is no standard output. A machine may gather them into
  // larger writes, within a short time, when no one types at the console; a
  // failure of such a write is then told by a later call or by
  // FlushConsole, and at the latest by Terminate as its exit code. On a host
  // where a break interrupts a console write (POSIX), once a break has come
  // (handed to the handler, or come while a console write waited) the
  // console is not waited for any more: it gets what it takes at once and
  // the rest is dropped, without an error, so that a console that nobody
  // reads cannot hold the run's end.
  virtual Error WriteConsole(std::string_view bytes) = 0;
  // Writes what was gathered of the console, before a child shares it and
  // before the run ends.
  virtual Error FlushConsole() { return kOk; }
  // Writes the bytes to standard error (handle 2), after what is gathered of
  // the console, so that the two keep their order where they meet. What it
  // cannot write is lost: the run's output and ending never depend on it.
  virtual void WriteStandardError(std::string_view bytes) = 0;

  // Opens an existing file for reading only: 2 when it is missing, 3 when a
  // directory on the way is, 5 for a directory or a file that may not be
  // read, 4 when too many files are open. On a host that has a DOS device
  // in every directory (Windows: CON, AUX, COM1, ...) a name whose last part
  // is one is missing, here and in every other call, and FindFirst does not
  // find it.
  virtual Error OpenForRead(std::string_view name, Handle& handle) = 0;
  // Creates a file with normal attributes, or empties an existing one: 5 for
  // a read-only file or a directory, 3 when a directory on the way is
  // missing. The file is this run's alone, as under DOS file sharing, from
  // its creation until this run erases it or ends: creating it while another
  // run holds it fails with 5 and changes nothing. A name that leads on to
  // another file (a link), or a file with other names, fails with 5 as
  // well, leaving both as they were.
  virtual Error CreateForWrite(std::string_view name, Handle& handle) = 0;
  // Reads up to size bytes; got is 0 at the end of the file.
  virtual Error ReadFile(Handle handle, char* buffer, std::size_t size, std::size_t& got) = 0;
  // Writes all the bytes, or fails with kWriteIncomplete.
  virtual Error WriteFile(Handle handle, const char* bytes, std::size_t size) = 0;
  virtual Error CloseFile(Handle handle) = 0;
  // A hint that the file of this name is to be opened and scanned soon, the
  // hinted files in the order of their hints: a machine given a scanner may
  // scan them ahead with it. No when the machine holds as many hints as it
  // can: the name is to be hinted again later. A machine may ignore hints,
  // as this default does.
  virtual bool HintReadSoon(std::string_view name) {
    static_cast<void>(name);
    return true;
  }
  // The scanner for the hinted files, given before the first hint; none
  // (nullptr) once the last hinted file is taken, to end the scan ahead.
  virtual void ScanAheadWith(FileScanner scanner) { static_cast<void>(scanner); }
  // The record of the scan of the hinted file of this name, as the scanner
  // made it from the file's bytes, opened as OpenForRead opens it; no when
  // the run is to open and scan the file itself (not scanned ahead, as with
  // this default, not a plain file, an error, no room). Each hinted file is
  // asked for once, in the order of the hints.
  virtual bool TakeScanned(std::string_view name, ScanRecord& record) {
    static_cast<void>(name);
    static_cast<void>(record);
    return false;
  }
  // 2 when the file is missing, 3 when a directory on the way is, 5 for a
  // read-only file or a directory.
  virtual Error EraseFile(std::string_view name) = 0;
  // Yes when both names lead to one existing file (the same true name):
  // writing through one would change what the other reads.
  virtual bool IsSameFile(std::string_view name, std::string_view other) = 0;

  // Directory search for the first entry matching the name, whose last part
  // may hold the wildcards * and ?. On success entryName is the entry's name
  // as the directory lists it (upper case, at most 12 characters for a DOS
  // name). 18 when nothing matches, a plain name as well as a pattern; 3 when
  // the directory is missing. "." and ".." never match a wildcard.
  virtual Error FindFirst(std::string_view name, std::uint8_t attributes,
                          std::string& entryName) = 0;

  // The entries of a directory (a DOS name; "" for the current directory),
  // "." and ".." left out, at most limit of them, in the order the directory
  // gives them, names as FindFirst gives them. 3 when the directory is
  // missing, 5 when it cannot be read.
  virtual Error ListDirectory(std::string_view directory, std::size_t limit,
                              std::vector<ListedEntry>& entries) = 0;

  // The lengths of path this machine's program search holds whole.
  virtual PathCapacities Capacities() const = 0;

  // The current drive, as its letter 'A' to 'Z'.
  virtual char CurrentDrive() = 0;
  // The current directory of a drive below its root, without a leading or
  // trailing backslash ("" at the root, "UTIL\ZIP" below it).
  virtual Error CurrentDirectory(char drive, std::string& path) = 0;

  // The environment block: one "NAME=value" text per entry, in order.
  virtual std::vector<std::string> Environment() = 0;

  // The directory of this installation's own archiver (PKZIP.EXE), as the
  // host writes paths, for a user who has no archiver on PATH; "" when the
  // installation has none.
  virtual std::string CompanionArchiverDirectory() = 0;

  // Loads and runs a program with a command tail and waits for its end;
  // exitStatus is its exit code or kKilled. A program that cannot start
  // gives 2 (missing), 3 (a directory on the way missing), 5 (a directory,
  // or no right to run it), 8 (no memory) or 11 (not loadable), and no
  // status.
  virtual Error Execute(std::string_view program, std::string_view tail, int& exitStatus) = 0;
  // Exchanges the tool's own break and device-error handling with what was in
  // force before the tool started; a second call exchanges them back.
  virtual void SwapHandlers() = 0;
  // The run's reaction to Ctrl-C / Ctrl-Break outside the child's run: the
  // handler is called with data from an ordinary service call, never from a
  // signal handler. A null handler lets a break wait.
  virtual void SetBreakHandler(BreakHandler handler, void* data) = 0;

  // Memory blocks for the dependency list, aligned for any structure.
  // Allocate returns nullptr when the memory cannot be had, and for 0 bytes.
  // Giving memory back (FreeBlock, with the size allocated, and TrimHeap) is
  // never interrupted by a break, so a release is always whole.
  virtual void* AllocateBlock(std::size_t bytes) = 0;
  virtual void FreeBlock(void* block, std::size_t bytes) = 0;
  // The bytes held in blocks now.
  virtual std::size_t BlockBytes() const = 0;
  // Gives free memory of the process's own heap back to the system.
  virtual void TrimHeap() = 0;

  // Ends the process with the exit code: nothing of the run goes on. Never
  // returns.
  [[noreturn]] virtual void Terminate(std::uint8_t exitCode) = 0;
};

}  // namespace dos
