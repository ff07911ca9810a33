/*
 * Gives a test a directory of its own and a PosixMachine that works in it. The directory is made
 * current before the machine is built, so relative names given to the file helpers and to the
 * machine meet in the same place. Current directory, environment variables and descriptor 1 belong
 * to the whole process; what was there before is kept and put back by the destructor.
 * SetParameters replaces the machine, so a reference from Machine() ends with that call.
 */
#include "platform/posix_world.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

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

PosixWorld::PosixWorld(std::initializer_list<const char*> arguments)
    : root_(tree_.PathOf("world")) {
  tree_.MakeDirectory("world");
  previousDirectory_ = std::filesystem::current_path().string();
  std::filesystem::current_path(root_);
  SetParameters(std::vector<std::string>(arguments.begin(), arguments.end()));
}

// The machine goes first, while its directory and environment still stand. Variables go back
// newest first: one that was unset and then set to "1" and "2" has none and "1" saved, so the walk
// sets "1" and then unsets it. The old directory is current again before tree_ is destroyed, which
// happens after this body.
PosixWorld::~PosixWorld() {
  machine_.reset();
  for (int fd : heldByOthers_) close(fd);
  RestoreConsole();
  for (auto it = savedVariables_.rbegin(); it != savedVariables_.rend(); ++it) {
    if (it->second) {
      setenv(it->first.c_str(), it->second->c_str(), 1);
    } else {
      unsetenv(it->first.c_str());
    }
  }
  std::filesystem::current_path(previousDirectory_);
}

void PosixWorld::MakeFile(std::string_view hostName, std::string_view bytes) {
  std::string path = HostForm(hostName);
  MakeParents(path);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void PosixWorld::MakeDirectory(std::string_view hostName) {
  std::filesystem::create_directories(HostForm(hostName));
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
}

void PosixWorld::MakeExecutable(std::string_view hostName, std::string_view script) {
  MakeFile(hostName, script);
  chmod(HostForm(hostName).c_str(), 0755);
}

// An flock belongs to the opened file description, so a second open of the file conflicts with it
// even in this process. The descriptor stays open until the destructor, since closing it would
// drop the lock.
void PosixWorld::HoldForAnotherRun(std::string_view hostName) {
  int fd = open(HostForm(hostName).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) std::abort();
  heldByOthers_.push_back(fd);
}

// The earlier redirection is undone first, so that savedConsole_ holds the console itself and not
// a capture. The flush sends text still buffered in stdout to the old target.
void PosixWorld::RedirectConsole(const std::string& hostFile) {
  RestoreConsole();
  std::fflush(stdout);
  int fd = open(hostFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) std::abort();
  savedConsole_ = dup(1);
  dup2(fd, 1);
  close(fd);
}

void PosixWorld::RestoreConsole() {
  if (savedConsole_ < 0) return;
  std::fflush(stdout);
  dup2(savedConsole_, 1);
  close(savedConsole_);
  savedConsole_ = -1;
}

// The capture and the child's record lie beside the world's directory, not
// in it, so that no listing of the world shows them.
void PosixWorld::CaptureConsole() { RedirectConsole(tree_.PathOf("console")); }

// Restoring first flushes stdout into the capture file, which is then read complete.
std::string PosixWorld::TakeConsole() {
  RestoreConsole();
  std::ifstream file(tree_.PathOf("console"), std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

void PosixWorld::FillConsole() { RedirectConsole("/dev/full"); }

void PosixWorld::SetParameters(const std::vector<std::string>& params) {
  machine_.reset();  // the signal handling of one machine at a time
  std::vector<std::string> storage = {"talypack"};
  storage.insert(storage.end(), params.begin(), params.end());
  std::vector<char*> argv;
  // Pointers are taken only when storage has its final size, as growing it could move the strings.
  for (std::string& s : storage) argv.push_back(s.data());
  argv.push_back(nullptr);
  machine_ =
      std::make_unique<dos::posix::PosixMachine>(static_cast<int>(storage.size()), argv.data());
}

void PosixWorld::SetVariable(std::string_view name, std::string_view value) {
  std::string key(name);
  const char* before = getenv(key.c_str());
  savedVariables_.emplace_back(key, before ? std::optional<std::string>(before) : std::nullopt);
  setenv(key.c_str(), std::string(value).c_str(), 1);
}

void PosixWorld::SetPath(const std::vector<std::string>& hostDirectories) {
  std::string path;
  for (const std::string& directory : hostDirectories) {
    if (!path.empty()) path += ':';
    path += root_ + "/" + HostForm(directory);
  }
  SetVariable("PATH", path);
}

void PosixWorld::RaiseBreak() { raise(SIGINT); }

void PosixWorld::MakeProgram(std::string_view hostName, int exitStatus) {
  // The script writes one argument a line; ">" empties the record first, so it tells of the latest
  // run alone.
  std::string script = "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                       tree_.PathOf("child-args") + "'\n";
  script +=
      exitStatus == dos::kKilled ? "kill -KILL $$\n" : "exit " + std::to_string(exitStatus) + "\n";
  MakeExecutable(hostName, script);
}

void PosixWorld::MakeUnloadableProgram(std::string_view hostName) {
  MakeExecutable(hostName, "neither a script nor a binary\n");
}

std::vector<std::string> PosixWorld::ChildParameters() {
  std::ifstream file(tree_.PathOf("child-args"));
  std::vector<std::string> params;
  for (std::string line; std::getline(file, line);) params.push_back(line);
  return params;
}

int PosixWorld::RunToEnd(const std::function<void(dos::Machine&)>& body) {
  // Without the flush the child would inherit buffered text and could write it a second time.
  std::fflush(stdout);
  // The body runs in a copy of the process, so its end leaves the test running. What it changes in
  // memory is lost to the parent; files and the exit code come back.
  pid_t child = fork();
  if (child < 0) std::abort();
  if (child == 0) {
    body(*machine_);
    // The body returned without ending the run: no exit code of its own.
    kill(getpid(), SIGKILL);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  // Ending by a signal, as after a body that returned, gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string DosPathOf(std::string hostPath) {
  for (char& c : hostPath) c = c == '/' ? '\\' : c;
  return hostPath;
}

contract::WorldFactory PosixWorldFactory() {
  return {"Posix", [] { return std::make_unique<PosixWorld>(); }};
}

}  // namespace posix_test
