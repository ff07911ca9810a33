// A fresh temporary directory per test, current while the test runs, with a
// host-layer machine on it. The directory of a failed test is kept and its
// place printed; the others are removed (support::TempTree).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/machine_contract.h"
#include "platform/posix/posix_machine.h"
#include "support/temp_tree.h"

namespace posix_test {

class PosixWorld final : public contract::World {
 public:
  // The machine sees argv {"talypack", arguments...}.
  explicit PosixWorld(std::initializer_list<const char*> arguments = {});
  ~PosixWorld() override;

  dos::Machine& Machine() override { return *machine_; }
  dos::posix::PosixMachine& Posix() { return *machine_; }

  // Host names use "\" or "/" between directories and are taken as written.
  void MakeFile(std::string_view hostName, std::string_view bytes) override;
  void MakeDirectory(std::string_view hostName) override;
  std::string ReadBack(std::string_view hostName) override;
  void MakeReadOnly(std::string_view hostName) override;
  // A descriptor of the file, locked as the host layer locks a file it holds.
  void HoldForAnotherRun(std::string_view hostName) override;

  void CaptureConsole() override;
  std::string TakeConsole() override;
  void FillConsole() override;

  void SetParameters(const std::vector<std::string>& params) override;
  void SetVariable(std::string_view name, std::string_view value) override;
  void SetPath(const std::vector<std::string>& hostDirectories) override;

  void RaiseBreak() override;

  void MakeProgram(std::string_view hostName, int exitStatus) override;
  void MakeUnloadableProgram(std::string_view hostName) override;
  std::vector<std::string> ChildParameters() override;

  int RunToEnd(const std::function<void(dos::Machine&)>& body) override;

  void MakeSymlink(std::string_view target, std::string_view hostName);
  void MakeExecutable(std::string_view hostName, std::string_view script);

  // The absolute host path of the world's directory.
  const std::string& Root() const { return root_; }

 private:
  // Puts the host file on file descriptor 1, the console, keeping the one
  // before for RestoreConsole.
  void RedirectConsole(const std::string& hostFile);
  void RestoreConsole();

  support::TempTree tree_;  // the world's directory, the console capture, the child's record
  std::string root_;
  std::string previousDirectory_;
  std::unique_ptr<dos::posix::PosixMachine> machine_;
  int savedConsole_ = -1;
  std::vector<int> heldByOthers_;
  // Variables as they were before the world set them (none: unset).
  std::vector<std::pair<std::string, std::optional<std::string>>> savedVariables_;
};

contract::WorldFactory PosixWorldFactory();

// A host path with "\" for every "/", as a DOS name of it after "C:".
std::string DosPathOf(std::string hostPath);

}  // namespace posix_test
