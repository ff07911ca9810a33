/*
 * Gives a test its own directory and a machine on it, and changes process-wide state for the time
 * of the test: the current directory, the standard output handle, environment variables. The
 * constructor makes the directory current before it makes the machine, and relative names given to
 * the helpers resolve against it. Console output goes to a file or a dead pipe until it is
 * restored, and a child's record is read back from the base directory. The destructor puts the
 * shared state back, so worlds alive together must end in the reverse order of their making.
 */
#include "platform/win32_world.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/dos_rules.h"
#include "platform/win32/command_line.h"
#include "platform/win32/console_break.h"
#include "platform/win32/windows_api.h"

namespace win32_test {

namespace {

namespace fs = std::filesystem;

// The char8_t string makes the path constructor read the bytes as UTF-8; a plain char string would
// be taken in the native narrow encoding.
fs::path Utf8Path(std::string_view name) {
  return fs::path(std::u8string(name.begin(), name.end()));
}

std::wstring Wide(std::string_view text) { return Utf8Path(text).wstring(); }

std::wstring CurrentDirectory() {
  // Without a buffer the call returns the length with the final null, with one the length without
  // it. For C:\T that is 5, then 4, so the resize drops the null.
  std::wstring path(GetCurrentDirectoryW(0, nullptr), L'\0');
  path.resize(GetCurrentDirectoryW(static_cast<DWORD>(path.size()), path.data()));
  return path;
}

std::string ReadWhole(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  // The marker keeps a file that cannot be opened apart from an empty one, which reads as "".
  if (!file) return "<missing>";
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// Ends the run by throwing, so that RunToEnd can see the code in this
// process: Windows has no fork.
struct RunEnded {
  int code;
};

class EndableMachine final : public dos::win32::Win32Machine {
 public:
  using Win32Machine::Win32Machine;
  [[noreturn]] void Terminate(std::uint8_t exitCode) override { throw RunEnded{exitCode}; }
};

}  // namespace

Win32World::Win32World(std::wstring_view commandLine) {
  static unsigned counter = 0;
  // The process id keeps test runs side by side apart, the counter the worlds of one process.
  fs::path base =
      fs::temp_directory_path() /
      ("talypack-win32-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter));
  fs::create_directories(base / "world");
  base_ = base.wstring();
  root_ = (base / "world").wstring();
  previousDirectory_ = CurrentDirectory();
  SetCurrentDirectoryW(root_.c_str());
  MakeMachine(commandLine);
}

Win32World::~Win32World() {
  // The machine, the held handles, the console file and the current directory must all be let go
  // first: Windows does not remove a directory that is current or a file held without delete
  // sharing.
  machine_.reset();
  for (void* held : heldByOthers_) CloseHandle(held);
  RestoreConsole();
  // Backwards, because a variable set twice is saved twice: A, then B. Undoing B first leaves A as
  // the final value. A null value deletes the variable.
  for (auto it = savedVariables_.rbegin(); it != savedVariables_.rend(); ++it) {
    SetEnvironmentVariableW(it->first.c_str(), it->second ? it->second->c_str() : nullptr);
  }
  SetCurrentDirectoryW(previousDirectory_.c_str());
  if (testing::Test::HasFailure()) {
    std::fprintf(stderr, "[ kept     ] the test's directory: %ls\n", root_.c_str());
    return;
  }
  std::error_code ignored;
  // Windows refuses to delete a read-only file, so the attributes are cleared before the removal.
  for (const auto& entry : fs::recursive_directory_iterator(base_, ignored)) {
    SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  fs::remove_all(base_, ignored);
}

void Win32World::MakeMachine(std::wstring_view commandLine) {
  machine_.reset();  // the console handling of one machine at a time
  machine_ = std::make_unique<EndableMachine>(commandLine);
}

void Win32World::MakeFile(std::string_view hostName, std::string_view bytes) {
  fs::path path = Utf8Path(hostName);
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  // The temporary stream closes at the end of the statement, so the bytes are written and the file
  // is free on return.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void Win32World::MakeDirectory(std::string_view hostName) {
  fs::create_directories(Utf8Path(hostName));
}

std::string Win32World::ReadBack(std::string_view hostName) {
  return ReadWhole(Utf8Path(hostName));
}

void Win32World::MakeReadOnly(std::string_view hostName) {
  SetFileAttributesW(Utf8Path(hostName).c_str(), FILE_ATTRIBUTE_READONLY);
}

void Win32World::HoldForAnotherRun(std::string_view hostName) {
  HANDLE held =
      CreateFileW(Utf8Path(hostName).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (held == INVALID_HANDLE_VALUE) std::abort();
  heldByOthers_.push_back(held);
}

void Win32World::RedirectConsole(void* handle) {
  // A second redirection would otherwise save the first replacement as the original handle and
  // never close it.
  RestoreConsole();
  savedConsole_ = GetStdHandle(STD_OUTPUT_HANDLE);
  console_ = handle;
  SetStdHandle(STD_OUTPUT_HANDLE, handle);
}

void Win32World::RestoreConsole() {
  // Null means not redirected, so a repeated call does nothing.
  if (console_ == nullptr) return;
  SetStdHandle(STD_OUTPUT_HANDLE, savedConsole_);
  CloseHandle(console_);
  console_ = nullptr;
}

void Win32World::CaptureConsole() {
  std::wstring capture = base_ + L"\\console";
  RedirectConsole(CreateFileW(capture.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

std::string Win32World::TakeConsole() {
  RestoreConsole();
  return ReadWhole(fs::path(base_) / "console");
}

void Win32World::FillConsole() {
  // A pipe nobody reads any more takes no byte, as a full device.
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, nullptr, 0)) std::abort();
  // With the read end open, a small write would succeed into the pipe's buffer.
  CloseHandle(readEnd);
  RedirectConsole(writeEnd);
}

void Win32World::SetParameters(const std::vector<std::string>& params) {
  // Parameters are joined by one blank and not quoted, so one that holds a blank does not stay
  // whole. The machine is replaced: references from an earlier Machine() call dangle.
  std::wstring commandLine = L"talypack.exe";
  for (const std::string& param : params) commandLine += L" " + Wide(param);
  MakeMachine(commandLine);
}

void Win32World::SetVariable(std::string_view name, std::string_view value) {
  std::wstring key = Wide(name);
  std::wstring before(32767, L'\0');
  DWORD length = GetEnvironmentVariableW(key.c_str(), before.data(), 32767);
  before.resize(length);
  savedVariables_.emplace_back(key,
                               length > 0 ? std::optional<std::wstring>(before) : std::nullopt);
  SetEnvironmentVariableW(key.c_str(), Wide(value).c_str());
}

void Win32World::SetPath(const std::vector<std::string>& hostDirectories) {
  std::u8string root = fs::path(root_).u8string();
  std::string absolute;
  for (const std::string& directory : hostDirectories) {
    if (!absolute.empty()) absolute += ';';
    absolute += std::string(root.begin(), root.end()) + "\\" + directory;
  }
  SetVariable("PATH", absolute);
}

void Win32World::RaiseBreak() { dos::win32::ConsoleBreak::Mark(); }

void Win32World::MakeProgram(std::string_view hostName, int exitStatus) {
  fs::path path = Utf8Path(hostName);
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  // The stand-in is a Linux path of the build tree: drive Z: under wine.
  std::string standIn = "Z:" TALYPACK_STANDIN;
  for (char& c : standIn) c = c == '/' ? '\\' : c;
  fs::copy_file(Utf8Path(standIn), path, fs::copy_options::overwrite_existing);
  std::u8string records = fs::path(base_).u8string();
  SetVariable("PKZIP_STANDIN_RECORDS", std::string(records.begin(), records.end()));
  SetVariable("PKZIP_STANDIN_EXIT",
              exitStatus == dos::kKilled ? "terminate" : std::to_string(exitStatus));
}

void Win32World::MakeUnloadableProgram(std::string_view hostName) {
  MakeFile(hostName, "neither a program nor a script\r\n");
}

std::vector<std::string> Win32World::ChildParameters() {
  std::string commandLine = ReadWhole(fs::path(base_) / "pkzip.args");
  std::wstring wide = Wide(commandLine);
  std::u8string tail = fs::path(std::wstring(dos::win32::TailAfterProgramName(wide))).u8string();
  return dos::SplitCommandTail(std::string(tail.begin(), tail.end()));
}

// The exit code is a byte, 0 to 255, so -1 cannot be mistaken for one. Other exceptions pass
// through.
int Win32World::RunToEnd(const std::function<void(dos::Machine&)>& body) {
  try {
    body(*machine_);
  } catch (const RunEnded& ended) {
    return ended.code;
  }
  return -1;  // the body returned without ending the run
}

contract::WorldFactory Win32WorldFactory() {
  return {"Win32", [] { return std::make_unique<Win32World>(); }};
}

}  // namespace win32_test
