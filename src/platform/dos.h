// The operating-system services the tool uses, in DOS terms: DOS file names,
// DOS error numbers returned as values, files opened, read and written by
// handle, a whole file read by name from any thread, a directory search with
// an attribute mask and a directory listing, a current drive and directory,
// an environment block, a child run with a command tail, the break key,
// memory blocks, worker threads, console output, standard error and process
// exit.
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

// Work done on worker threads beside the run, such as the scan ahead of
// it. The machine starts the threads and has their memory; the task says
// how much it needs and what each thread does. Begin, Quit and MemoryFor
// are called on the run's own thread.
class WorkerTask {
 public:
  // The bytes of memory the task needs with this many workers.
  virtual std::size_t MemoryFor(int workers) const = 0;
  // Before the threads start: the memory for this many workers, aligned for
  // any structure; it is the task's until Quit.
  virtual void Begin(void* memory, int workers) = 0;
  // The body of worker thread number worker (from 0): it returns once Quit
  // has been called. Runs with no break handled on it.
  virtual void Serve(int worker) = 0;
  // Every Serve is to return soon; once they have, the memory goes.
  virtual void Quit() = 0;

 protected:
  ~WorkerTask() = default;
};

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
  // Reads the whole of a plain file by its name, as OpenForRead opens it,
  // into buffer. Safe to call on several threads at once, beside the run's
  // own calls, and never handles a break. An error is the one OpenForRead
  // gives for the name. kOk with size below room: the file's bytes are
  // buffer[0..size). kOk with size equal to room: the file opens but is not
  // read here (it holds room bytes or more, it is no plain file but one
  // OpenForRead opens, such as a FIFO, which is never opened here, or a
  // read failed; what buffer holds then is unspecified): the run is to read
  // it through OpenForRead, or a worker in pieces (ReadFilePiece).
  virtual Error ReadWholeFile(std::string_view name, char* buffer, std::size_t room,
                              std::size_t& size) = 0;
  // For a plain file that ReadWholeFile found too large for its buffer: up
  // to room of its bytes from offset on, read as ReadWholeFile reads, from
  // any thread. Yes with size, fewer than room only at the file's end; no
  // when it is not read so (gone, no longer a plain file, a read failed, or
  // a machine that does not read files in pieces, as this default): the run
  // then reads it itself.
  virtual bool ReadFilePiece(std::string_view name, std::uint64_t offset, char* buffer,
                             std::size_t room, std::size_t& size) {
    static_cast<void>(name);
    static_cast<void>(offset);
    static_cast<void>(buffer);
    static_cast<void>(room);
    size = 0;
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
  // "." and ".." left out, names as FindFirst gives them, sorted by their
  // bytes: the first limit of them in that order, whatever order the disk
  // keeps them in and whether the machine had read the directory before.
  // 3 when the directory is missing, 5 when it cannot be read.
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
  // Gives free memory of the process's own heap back to the system.
  virtual void TrimHeap() = 0;

  // Starts worker threads for the task: one fewer than the cores the
  // process may run on (none on one core), at most as many as the machine
  // allows, and fewer or none when their memory cannot be had or would take
  // more than a small share of what the process may still have. Returns the
  // number started; with none, the task is not called. One task at a time.
  virtual int StartWorkers(WorkerTask& task) {
    static_cast<void>(task);
    return 0;
  }
  // Ends the workers: the task's Quit, a wait for every worker to return,
  // and their memory given back. The machine ends them itself too, before
  // a child runs and first of all when the run needs memory they hold.
  virtual void StopWorkers() {}

  // Ends the process with the exit code: nothing of the run goes on. Never
  // returns.
  [[noreturn]] virtual void Terminate(std::uint8_t exitCode) = 0;
};

}  // namespace dos
