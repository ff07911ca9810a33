#include "platform/win32/win32_machine.h"

#include <malloc.h>

#include <algorithm>

#include "platform/dos_rules.h"
#include "platform/win32/child_run.h"
#include "platform/win32/command_line.h"
#include "platform/win32/current_directory.h"
#include "platform/win32/directory_search.h"
#include "platform/win32/dos_environment.h"
#include "platform/win32/file_identity.h"
#include "platform/win32/host_errors.h"
#include "platform/win32/literal_names.h"
#include "platform/win32/oem_text.h"
#include "platform/win32/windows_api.h"

namespace dos::win32 {

namespace {

// DOS hands out 0 to 4 to the standard devices.
constexpr Handle kFirstHandle = 5;

// Every write goes out in pieces a single WriteFile call can take.
constexpr std::size_t kMostPerWrite = 1 << 30;

std::string ProgramName() {
  std::wstring path(MAX_PATH, L'\0');
  DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  while (length == path.size()) {
    path.resize(path.size() * 2);
    length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  }
  path.resize(length);
  return OemFromWide(path);
}

bool IsFile(const std::string& dosName) {
  DWORD attributes = GetFileAttributesW(WideFromOem(dosName).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The build tree has the archiver in libexec\talypack beside the program's
// bin\; the Windows package has it beside the program itself.
std::string CompanionDirectory() {
  std::string program = ProgramName();
  std::string own = program.substr(0, LastPartStart(program));
  if (!own.empty() && own.back() == '\\') own.pop_back();
  std::size_t binStart = LastPartStart(own);
  if (UpperName(own.substr(binStart)) == "BIN") {
    std::string libexec = own.substr(0, binStart) + "libexec\\talypack";
    if (IsFile(libexec + "\\PKZIP.EXE")) return libexec;
  }
  return IsFile(own + "\\PKZIP.EXE") ? own : "";
}

}  // namespace

Win32Machine::Win32Machine() : Win32Machine(GetCommandLineW()) {}

Win32Machine::Win32Machine(std::wstring_view commandLine) {
  std::string tail = OemFromWide(TailAfterProgramName(commandLine));
  params_ = SplitCommandTail(tail);
  fParamsCarried_ = TailCarried(tail);
  // Taken now: a handle that is no file now may later be one the run opens.
  HANDLE errors = GetStdHandle(STD_ERROR_HANDLE);
  if (errors != nullptr && errors != INVALID_HANDLE_VALUE &&
      GetFileType(errors) != FILE_TYPE_UNKNOWN) {
    standardError_ = errors;
  }
}

Win32Machine::~Win32Machine() {
  for (HANDLE file : files_) {
    if (file != nullptr) CloseHandle(file);
  }
  for (HANDLE hold : holds_) CloseHandle(hold);
}

int Win32Machine::ParamCount() const { return static_cast<int>(params_.size()); }

std::string Win32Machine::ParamStr(int index) const {
  if (index == 0) return ProgramName();
  if (index < 0 || index > ParamCount()) return "";
  return params_[static_cast<std::size_t>(index - 1)];
}

bool Win32Machine::ParamsCarried() const { return fParamsCarried_; }

void Win32Machine::PollBreak() {
  // Without a handler a break waits for one.
  if (breaks_.Takes(ConsoleBreak::TakeBreak)) breaks_.Handle();
}

Error Win32Machine::WriteAll(void* host, const char* bytes, std::size_t size) {
  while (size > 0) {
    DWORD written = 0;
    DWORD piece = static_cast<DWORD>(size < kMostPerWrite ? size : kMostPerWrite);
    if (!::WriteFile(host, bytes, piece, &written, nullptr)) return WriteError(GetLastError());
    if (written == 0) return kWriteIncomplete;
    bytes += written;
    size -= written;
  }
  return kOk;
}

Error Win32Machine::WriteConsole(std::string_view bytes) {
  PollBreak();
  HANDLE console = GetStdHandle(STD_OUTPUT_HANDLE);
  if (console == nullptr || console == INVALID_HANDLE_VALUE) return kInvalidHandle;
  return WriteAll(console, bytes.data(), bytes.size());
}

Error Win32Machine::FlushConsole() {
  // Nothing is gathered; a break waiting is taken, as at every call.
  PollBreak();
  return kOk;
}

void Win32Machine::WriteStandardError(std::string_view bytes) {
  PollBreak();
  if (standardError_ == nullptr) return;
  static_cast<void>(WriteAll(standardError_, bytes.data(), bytes.size()));
}

Error Win32Machine::OpenHostFile(std::string_view name, bool forWriting, void*& host) {
  // A device, a pipe or a network path is never opened: a read from AUX or
  // COM1 would never end.
  std::string literal;
  if (Error error = LiteralName(name, false, literal); error != kOk) return error;
  if (Error error = NoEntryError(literal); error != kOk) return error;
  std::wstring path = WideFromOem(literal);
  // Others may read and even erase a file the tool reads, as on DOS without
  // SHARE; a file it creates others may read but not write, so that another
  // run's create of it fails while this run holds it (and this run may
  // erase it). A file to write is opened as it is, never emptied by the
  // open and never followed if it is a link: it is checked first.
  DWORD access = forWriting ? GENERIC_WRITE : GENERIC_READ;
  DWORD sharing = forWriting ? FILE_SHARE_READ | FILE_SHARE_DELETE
                             : FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  DWORD disposition = forWriting ? OPEN_ALWAYS : OPEN_EXISTING;
  DWORD flags =
      forWriting ? FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT : FILE_ATTRIBUTE_NORMAL;
  host = CreateFileW(path.c_str(), access, sharing, nullptr, disposition, flags, nullptr);
  return host == INVALID_HANDLE_VALUE ? NameError(GetLastError()) : kOk;
}

Error Win32Machine::Open(std::string_view name, bool forWriting, Handle& handle) {
  HANDLE file = nullptr;
  if (Error error = OpenHostFile(name, forWriting, file); error != kOk) return error;
  std::size_t slot = 0;
  while (slot < files_.size() && files_[slot] != nullptr) ++slot;
  if (slot == files_.size()) {
    files_.push_back(nullptr);
    fCreated_.push_back(false);
  }
  files_[slot] = file;
  fCreated_[slot] = forWriting;
  handle = kFirstHandle + static_cast<Handle>(slot);
  return kOk;
}

void* Win32Machine::HostHandle(Handle handle) const {
  if (handle < kFirstHandle) return nullptr;
  std::size_t slot = static_cast<std::size_t>(handle - kFirstHandle);
  return slot < files_.size() ? files_[slot] : nullptr;
}

Error Win32Machine::OpenForRead(std::string_view name, Handle& handle) {
  PollBreak();
  // A directory cannot be opened as a file: Windows says access denied.
  return Open(name, false, handle);
}

Error Win32Machine::CreateForWrite(std::string_view name, Handle& handle) {
  PollBreak();
  // A directory in the way is refused by Windows with access denied.
  if (Error error = Open(name, true, handle); error != kOk) return error;
  // What was opened is checked, not what the name led to a moment before,
  // and emptied only then, through the same handle: never a link, a file
  // with other names, or a read-only file, which is refused here as DOS
  // does, since the check Windows makes may be waived (wine run as root
  // writes through it).
  HANDLE file = HostHandle(handle);
  FileIdentity opened;
  Error error = kOk;
  if (!IdentityOfHandle(file, opened)) {
    error = kGeneralFailure;
  } else if (opened.fLink || opened.links > 1 ||
             (opened.attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
    error = kAccessDenied;
  } else if (LARGE_INTEGER start{};
             !SetFilePointerEx(file, start, nullptr, FILE_BEGIN) || !SetEndOfFile(file)) {
    error = WriteError(GetLastError());
  }
  if (error != kOk) {
    files_[static_cast<std::size_t>(handle - kFirstHandle)] = nullptr;
    CloseHandle(file);
  }
  return error;
}

Error Win32Machine::ReadFile(Handle handle, char* buffer, std::size_t size, std::size_t& got) {
  PollBreak();
  got = 0;
  HANDLE file = HostHandle(handle);
  if (file == nullptr) return kInvalidHandle;
  DWORD piece = static_cast<DWORD>(size < kMostPerWrite ? size : kMostPerWrite);
  DWORD read = 0;
  if (!::ReadFile(file, buffer, piece, &read, nullptr)) {
    DWORD code = GetLastError();
    if (code == ERROR_HANDLE_EOF || code == ERROR_BROKEN_PIPE) return kOk;
    return ReadError(code);
  }
  got = read;
  return kOk;
}

Error Win32Machine::WriteFile(Handle handle, const char* bytes, std::size_t size) {
  PollBreak();
  HANDLE file = HostHandle(handle);
  if (file == nullptr) return kInvalidHandle;
  return WriteAll(file, bytes, size);
}

Error Win32Machine::CloseFile(Handle handle) {
  PollBreak();
  HANDLE file = HostHandle(handle);
  if (file == nullptr) return kInvalidHandle;
  std::size_t slot = static_cast<std::size_t>(handle - kFirstHandle);
  files_[slot] = nullptr;
  if (fCreated_[slot]) {
    // The data is written; the handle stays as the run's hold on the file.
    if (!FlushFileBuffers(file)) {
      Error error = WriteError(GetLastError());
      CloseHandle(file);
      return error;
    }
    holds_.push_back(file);
    return kOk;
  }
  if (!CloseHandle(file)) return WriteError(GetLastError());
  return kOk;
}

Error Win32Machine::ReadWholeFile(std::string_view name, char* buffer, std::size_t room,
                                  std::size_t& size) {
  // Anything not read here is the run's to read.
  size = room;
  // Opened as the run opens a file to read, so that it fails alike.
  HANDLE file = nullptr;
  if (Error error = OpenHostFile(name, false, file); error != kOk) return error;
  LARGE_INTEGER length{};
  // A pipe or a device is the run's; a file that does not fit, by its size
  // before it is read, is not read here but in pieces (ReadFilePiece).
  if (GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &length) &&
      static_cast<unsigned long long>(length.QuadPart) < room) {
    std::size_t filled = 0;
    bool fFailed = false;
    while (filled < room) {
      DWORD read = 0;
      if (!::ReadFile(file, buffer + filled, static_cast<DWORD>(room - filled), &read, nullptr)) {
        fFailed = true;
        break;
      }
      if (read == 0) break;
      filled += read;
    }
    // The end met before the buffer was full, without an error.
    if (!fFailed && filled < room) size = filled;
  }
  CloseHandle(file);
  return kOk;
}

bool Win32Machine::ReadFilePiece(std::string_view name, std::uint64_t offset, char* buffer,
                                 std::size_t room, std::size_t& size) {
  size = 0;
  // Opened again for every piece, as ReadWholeFile opens the file: one gone
  // since the piece before, or no longer on a disk, is the run's to read.
  HANDLE file = nullptr;
  if (OpenHostFile(name, false, file) != kOk) return false;
  bool fRead = GetFileType(file) == FILE_TYPE_DISK;
  while (fRead && size < room) {
    // Read at the offset given, whatever the handle's own position: the
    // piece is read as the file holds it now.
    std::uint64_t at = offset + size;
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(at);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    DWORD wanted = static_cast<DWORD>(std::min(room - size, kMostPerWrite));
    DWORD read = 0;
    if (!::ReadFile(file, buffer + size, wanted, &read, &where)) {
      // A read that begins at the end (or past it, in a file that shrank)
      // fails so: the piece ends there.
      fRead = GetLastError() == ERROR_HANDLE_EOF;
      break;
    }
    // Read to the end as ReadWholeFile reads, to a read of nothing.
    if (read == 0) break;
    size += read;
  }
  CloseHandle(file);
  return fRead;
}

Error Win32Machine::EraseFile(std::string_view name) {
  PollBreak();
  std::string literal;
  if (Error error = LiteralName(name, false, literal); error != kOk) return error;
  std::wstring path = WideFromOem(literal);
  FileIdentity erased;
  bool known = IdentityOf(literal, erased);
  if (!DeleteFileW(path.c_str())) return NameError(GetLastError());
  // The file goes once the run's hold on it is let go.
  for (auto it = holds_.begin(); known && it != holds_.end();) {
    FileIdentity held;
    if (IdentityOfHandle(*it, held) && held == erased) {
      CloseHandle(*it);
      it = holds_.erase(it);
    } else {
      ++it;
    }
  }
  return kOk;
}

bool Win32Machine::IsSameFile(std::string_view name, std::string_view other) {
  PollBreak();
  std::string literal;
  std::string otherLiteral;
  FileIdentity first;
  FileIdentity second;
  return LiteralName(name, false, literal) == kOk &&
         LiteralName(other, false, otherLiteral) == kOk && IdentityOf(literal, first) &&
         IdentityOf(otherLiteral, second) && first == second;
}

Error Win32Machine::FindFirst(std::string_view name, std::uint8_t, std::string& entryName) {
  PollBreak();
  // Windows lists a device in every directory: DOS names no such entry.
  std::string literal;
  Error error = LiteralName(name, true, literal);
  if (error != kOk) return error == kFileNotFound ? kNoMoreFiles : error;
  // Entries of every kind are found, as with the mask the tool uses.
  return FindFirstEntry(literal, entryName);
}

Error Win32Machine::ListDirectory(std::string_view directory, std::size_t limit,
                                  std::vector<ListedEntry>& entries) {
  PollBreak();
  entries.clear();
  std::string literal;
  if (LiteralName(directory, false, literal) != kOk) return kPathNotFound;
  return ListEntries(literal, limit, entries);
}

PathCapacities Win32Machine::Capacities() const { return kHostCapacities; }

char Win32Machine::CurrentDrive() {
  PollBreak();
  return win32::CurrentDrive();
}

Error Win32Machine::CurrentDirectory(char drive, std::string& path) {
  PollBreak();
  return CurrentDirectoryOf(drive, path);
}

std::vector<std::string> Win32Machine::Environment() {
  PollBreak();
  return DosEnvironment();
}

std::string Win32Machine::CompanionArchiverDirectory() {
  PollBreak();
  return CompanionDirectory();
}

Error Win32Machine::Execute(std::string_view program, std::string_view tail, int& exitStatus) {
  PollBreak();
  // The scan is over: no worker holds a file while the child runs.
  workers_.Stop();
  return RunChild(CutAtNul(program), tail, exitStatus);
}

void Win32Machine::SwapHandlers() {
  break_.Swap();
  PollBreak();
}

void Win32Machine::SetBreakHandler(BreakHandler handler, void* data) { breaks_.Set(handler, data); }

void* Win32Machine::AllocateBlock(std::size_t bytes) {
  PollBreak();
  if (bytes == 0) return nullptr;
  void* block = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  // The workers' memory is the first to go when the list needs it.
  if (block == nullptr && workers_.Running()) {
    workers_.Stop();
    block = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  }
  return block;
}

void Win32Machine::FreeBlock(void* block, std::size_t) {
  if (block != nullptr) VirtualFree(block, 0, MEM_RELEASE);
}

void Win32Machine::TrimHeap() { _heapmin(); }

int Win32Machine::StartWorkers(WorkerTask& task) { return workers_.Start(task); }

void Win32Machine::StopWorkers() { workers_.Stop(); }

void Win32Machine::Terminate(std::uint8_t exitCode) {
  // The workers end first, each after the piece it reads: a process that
  // exits while a thread of it is in a read is not always given the exit
  // code (under wine it was killed instead, when a break ended the run
  // while a worker read a large file).
  workers_.Stop();
  ExitProcess(exitCode);
}

}  // namespace dos::win32
