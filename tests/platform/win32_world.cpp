#include "platform/win32_world.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/win32/windows_api.h"

namespace win32_test {

namespace {

std::filesystem::path HostPath(std::string_view hostName) {
  return std::filesystem::path(std::u8string(hostName.begin(), hostName.end()));
}

std::wstring CurrentDirectory() {
  std::wstring path(GetCurrentDirectoryW(0, nullptr), L'\0');
  path.resize(GetCurrentDirectoryW(static_cast<DWORD>(path.size()), path.data()));
  return path;
}

}  // namespace

Win32World::Win32World(std::wstring_view commandLine) {
  static unsigned counter = 0;
  std::filesystem::path root =
      std::filesystem::temp_directory_path() /
      ("talypack-win32-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter));
  std::filesystem::create_directories(root);
  root_ = root.wstring();
  previousDirectory_ = CurrentDirectory();
  SetCurrentDirectoryW(root_.c_str());
  machine_ = std::make_unique<dos::win32::Win32Machine>(commandLine);
}

Win32World::~Win32World() {
  machine_.reset();
  SetCurrentDirectoryW(previousDirectory_.c_str());
  if (testing::Test::HasFailure()) {
    std::fprintf(stderr, "[ kept     ] the test's directory: %ls\n", root_.c_str());
    return;
  }
  std::error_code ignored;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root_, ignored)) {
    SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  std::filesystem::remove_all(root_, ignored);
}

void Win32World::MakeFile(std::string_view hostName, std::string_view bytes) {
  std::filesystem::path path = HostPath(hostName);
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void Win32World::MakeDirectory(std::string_view hostName) {
  std::filesystem::create_directories(HostPath(hostName));
}

std::string Win32World::ReadBack(std::string_view hostName) {
  std::ifstream file(HostPath(hostName), std::ios::binary);
  if (!file) return "<missing>";
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

void Win32World::MakeReadOnly(std::string_view hostName) {
  SetFileAttributesW(HostPath(hostName).c_str(), FILE_ATTRIBUTE_READONLY);
}

contract::WorldFactory Win32WorldFactory() {
  return {"Win32", [] { return std::make_unique<Win32World>(); }};
}

}  // namespace win32_test
