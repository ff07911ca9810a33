/*
 * Does the zip program's file, path, time and argument work on Windows. Paths pass between these
 * functions as UTF-8 and are widened just before a Windows or C runtime call, while names for the
 * DOS side are in the OEM code page; HostPath turns OEM into UTF-8 and NamesOnDisk goes the other
 * way. Open files are C runtime descriptors. ReadAt and WriteAt move a descriptor's one file
 * position before they transfer, so ReadOn goes on where the last transfer stopped, and calls on
 * one descriptor must not overlap.
 */
#include "zip/host_files.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <random>

#include "platform/dos_rules.h"
#include "platform/win32/directory_search.h"
#include "platform/win32/oem_text.h"
#include "platform/win32/windows_api.h"

// After <windows.h>, which it needs.
#include <shellapi.h>

namespace talyzip::host {

namespace {

// The mode bits a ZIP entry made on Unix records, which talyzip writes on
// every host alike.
constexpr std::uint32_t kUnixDirectory = 0040000 | 0755;
constexpr std::uint32_t kUnixFile = 0100000 | 0644;
constexpr std::uint32_t kUnixWriteBits = 0222;

// A path built from a plain std::string would be read in the ANSI code page, so the UTF-8 goes
// through FileSystemPath.
std::wstring Wide(const std::string& utf8) { return FileSystemPath(utf8).wstring(); }

std::string Utf8(const std::wstring& wide) {
  std::u8string text = std::filesystem::path(wide).u8string();
  return std::string(text.begin(), text.end());
}

std::time_t UnixTime(const FILETIME& time) {
  // FILETIME counts 100 ns steps since 1601; Unix seconds since 1970.
  constexpr std::uint64_t kStepsTo1970 = 116444736000000000ull;
  std::uint64_t steps = std::uint64_t{time.dwHighDateTime} << 32 | time.dwLowDateTime;
  // A time before 1970 would wrap around in the unsigned subtraction, so it becomes 0. One second
  // into 1970 leaves 10000000 steps, which give 1.
  return steps < kStepsTo1970 ? 0 : static_cast<std::time_t>((steps - kStepsTo1970) / 10000000);
}

}  // namespace

std::vector<std::string> StartProgram(int, char**) {
  // Not the C runtime's text mode, which writes every "\n" as "\r\n".
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  // The C runtime's arguments are in the ANSI code page; the raw command
  // line, split by the same rules, gives them in the OEM one.
  std::vector<std::string> arguments;
  int count = 0;
  wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
  if (words == nullptr) return arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(dos::win32::OemFromWide(words[i]));
  LocalFree(words);
  return arguments;
}

// Windows finds a name in any letter case itself: nothing is kept.
struct Listings::Kept {};

Listings::Listings() : kept_(std::make_unique<Kept>()) {}
Listings::~Listings() = default;
void Listings::Forget() { kept_ = std::make_unique<Kept>(); }

std::string ArchiveName(const std::string& typed) { return dos::UpperName(typed); }

std::string HostPath(Listings&, std::string_view dosName) {
  return Utf8(dos::win32::WideFromOem(dos::CutAtNul(dosName)));
}

std::filesystem::path FileSystemPath(const std::string& hostPath) {
  return std::filesystem::path(std::u8string(hostPath.begin(), hostPath.end()));
}

dos::Error MatchEntries(Listings&, std::string_view dosPattern,
                        std::vector<DirectoryMatch>& matches) {
  std::vector<dos::win32::DirectoryEntry> entries;
  // The entries found are handed over even when error is set, and matches from an earlier call are
  // dropped either way.
  dos::Error error = dos::win32::MatchEntries(dosPattern, entries);
  matches.clear();
  for (dos::win32::DirectoryEntry& entry : entries) {
    const std::size_t backslash = entry.hostPath.find_last_of(L'\\');
    std::wstring hostName =
        backslash == std::wstring::npos ? entry.hostPath : entry.hostPath.substr(backslash + 1);
    matches.push_back({Utf8(entry.hostPath), Utf8(hostName)});
  }
  return error;
}

// Looks up each longer prefix of the path and takes its last name as the disk spells it: for
// C:\work\a.txt it asks for C:\work, then for C:\work\a.txt. A part that is not found stays as
// typed, and either separator comes out as a backslash.
std::string NamesOnDisk(const std::string& hostPath) {
  const std::wstring path = Wide(hostPath);
  std::string names;
  for (std::size_t start = 0; start <= path.size();) {
    std::size_t end = path.find_first_of(L"\\/", start);
    if (end == std::wstring::npos) end = path.size();
    std::wstring part = path.substr(start, end - start);
    const bool plain = !part.empty() && part != L"." && part != L".." && part.back() != L':';
    WIN32_FIND_DATAW found;
    HANDLE search =
        plain ? FindFirstFileW(path.substr(0, end).c_str(), &found) : INVALID_HANDLE_VALUE;
    if (search != INVALID_HANDLE_VALUE) {
      part = found.cFileName;
      FindClose(search);
    }
    names += dos::win32::OemFromWide(part);
    if (end < path.size()) names += '\\';
    start = end + 1;
  }
  return names;
}

bool Status(const std::string& hostPath, FileStatus& status, bool followLinks) {
  // Without backup semantics CreateFileW refuses to open a directory; the reparse flag opens a
  // link itself instead of its target.
  DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  HANDLE file = CreateFileW(Wide(hostPath).c_str(), FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, flags, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD code = GetLastError();
    errno = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND     ? ENOENT
            : code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION ? EACCES
                                                                             : EIO;
    return false;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  bool known = GetFileInformationByHandle(file, &info) != FALSE;
  DWORD type = GetFileType(file);
  CloseHandle(file);
  if (!known) return false;
  bool directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  bool link = !followLinks && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  // A link is tested first, since a junction carries the directory attribute too.
  status.kind = link                     ? Kind::kLink
                : directory              ? Kind::kDirectory
                : type == FILE_TYPE_DISK ? Kind::kFile
                                         : Kind::kOther;
  // Volume and index together tell whether two paths lead to the same file.
  status.volume = info.dwVolumeSerialNumber;
  status.index = std::uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow;
  status.size = std::uint64_t{info.nFileSizeHigh} << 32 | info.nFileSizeLow;
  status.mtime = UnixTime(info.ftLastWriteTime);
  status.fReadOnly = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
  status.unixMode = directory ? kUnixDirectory : kUnixFile;
  // 0644 becomes 0444, and a directory's 0755 becomes 0555.
  if (status.fReadOnly) status.unixMode &= ~kUnixWriteBits;
  return true;
}

int OpenToRead(const std::string& hostPath) {
  // In text mode ^Z would end the file and CR LF would shrink to LF. No child process inherits the
  // descriptor.
  return _wopen(Wide(hostPath).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

// One call reads at most what an unsigned int counts.
constexpr std::size_t kMostPerRead = 1u << 30;

std::int64_t ReadAt(int fd, void* buffer, std::size_t size, std::uint64_t offset) {
  if (_lseeki64(fd, static_cast<long long>(offset), SEEK_SET) < 0) return -1;
  return ReadOn(fd, buffer, size);
}

std::int64_t ReadOn(int fd, void* buffer, std::size_t size) {
  // A larger request is met in part: of 3 GiB at most 1 GiB comes back, so the caller must go by
  // the count returned.
  return _read(fd, buffer, static_cast<unsigned>(size < kMostPerRead ? size : kMostPerRead));
}

// Makes a new, empty file named hostPath, a dot and six random characters. Lying in the same
// directory keeps it on the volume of hostPath, and MoveOver does not let Windows copy between
// volumes. createdPath changes only on success.
int CreateBeside(const std::string& hostPath, std::string& createdPath) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = hostPath + ".";
    // sizeof counts the closing NUL, which must not be drawn: 62 characters remain.
    for (int i = 0; i < 6; ++i) candidate += kLetters[random() % (sizeof kLetters - 1)];
    const int fd =
        _wopen(Wide(candidate).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
               _S_IREAD | _S_IWRITE);
    if (fd >= 0) {
      createdPath = std::move(candidate);
      return fd;
    }
    // _O_EXCL makes a taken name fail with EEXIST, and only that is worth another try; a missing
    // directory would fail a hundred times over.
    if (errno != EEXIST) return -1;
  }
  return -1;
}

bool WriteAt(int fd, const void* data, std::size_t size, std::uint64_t offset) {
  if (_lseeki64(fd, static_cast<long long>(offset), SEEK_SET) < 0) return false;
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const int written =
        _write(fd, bytes, static_cast<unsigned>(size < kMostPerRead ? size : kMostPerRead));
    if (written <= 0) {
      // A write of 0 bytes sets no errno of its own, and going round again might never end.
      if (written == 0) errno = ENOSPC;
      return false;
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

bool MoveOver(const std::string& fromHostPath, const std::string& toHostPath) {
  if (MoveFileExW(Wide(fromHostPath).c_str(), Wide(toHostPath).c_str(),
                  MOVEFILE_REPLACE_EXISTING) != 0) {
    return true;
  }
  errno = EACCES;
  return false;
}

// A job object's memory limit is not looked at: the budget is the user's.
std::uint64_t MemoryLimit() { return UINT64_MAX; }

void ShareOneHeapWhenLimited() {}

bool LocalTime(std::time_t moment, std::tm& local) { return localtime_s(&local, &moment) == 0; }

void SettleTimeZone() { _tzset(); }

}  // namespace talyzip::host
