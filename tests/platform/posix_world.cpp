#include "platform/posix_world.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/posix/dos_names.h"

namespace posix_test {

namespace {

std::string HostForm(std::string_view name) {
  std::string path(name);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

void MakeParents(const std::string& path) {
  std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent);
}

}  // namespace

PosixWorld::PosixWorld(std::initializer_list<const char*> arguments) {
  std::string pattern = testing::TempDir() + "talypack-posix-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) std::abort();
  root_ = std::filesystem::canonical(buffer.data()).string();
  previousDirectory_ = std::filesystem::current_path().string();
  std::filesystem::current_path(root_);
  // Listings read by an earlier test may sit under a reused inode.
  dos::posix::ForgetListings();

  std::vector<std::string> storage = {"talypack"};
  storage.insert(storage.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& s : storage) argv.push_back(s.data());
  argv.push_back(nullptr);
  machine_ =
      std::make_unique<dos::posix::PosixMachine>(static_cast<int>(storage.size()), argv.data());
}

PosixWorld::~PosixWorld() {
  machine_.reset();
  std::filesystem::current_path(previousDirectory_);
  if (testing::Test::HasFailure()) {
    std::fprintf(stderr, "[ kept     ] the test's directory: %s\n", root_.c_str());
    return;
  }
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

void PosixWorld::MakeFile(std::string_view hostName, std::string_view bytes) {
  std::string path = HostForm(hostName);
  MakeParents(path);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  dos::posix::ForgetListings();
}

void PosixWorld::MakeDirectory(std::string_view hostName) {
  std::filesystem::create_directories(HostForm(hostName));
  dos::posix::ForgetListings();
}

std::string PosixWorld::ReadBack(std::string_view hostName) {
  std::ifstream file(HostForm(hostName), std::ios::binary);
  if (!file) return "<missing>";
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

void PosixWorld::MakeReadOnly(std::string_view hostName) {
  chmod(HostForm(hostName).c_str(), 0444);
}

void PosixWorld::MakeSymlink(std::string_view target, std::string_view hostName) {
  std::string path = HostForm(hostName);
  MakeParents(path);
  std::filesystem::create_symlink(std::string(target), path);
  dos::posix::ForgetListings();
}

void PosixWorld::MakeExecutable(std::string_view hostName, std::string_view script) {
  MakeFile(hostName, script);
  chmod(HostForm(hostName).c_str(), 0755);
}

contract::WorldFactory PosixWorldFactory() {
  return {"Posix", [] { return std::make_unique<PosixWorld>(); }};
}

}  // namespace posix_test
