// A fresh temporary directory per test, current while the test runs, with a
// Win32 machine on it. The directory of a failed test is kept and its place
// printed; the others are removed. The console capture and the child's
// record lie beside the world's directory, not in it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/machine_contract.h"
#include "platform/win32/win32_machine.h"

namespace win32_test {

class Win32World final : public contract::World {
 public:
  // The machine sees this raw command line.
  explicit Win32World(std::wstring_view commandLine = L"talypack.exe");
  ~Win32World() override;

  dos::Machine& Machine() override { return *machine_; }

  // Host names are UTF-8, with "\" between directories.
  void MakeFile(std::string_view hostName, std::string_view bytes) override;
  void MakeDirectory(std::string_view hostName) override;
  std::string ReadBack(std::string_view hostName) override;
  void MakeReadOnly(std::string_view hostName) override;
  // Opens it as a run holds its list file: for writing, with others let
  // read it but not write it.
  void HoldForAnotherRun(std::string_view hostName) override;

  void CaptureConsole() override;
  std::string TakeConsole() override;
  void FillConsole() override;

  void SetParameters(const std::vector<std::string>& params) override;
  void SetVariable(std::string_view name, std::string_view value) override;
  void SetPath(const std::vector<std::string>& hostDirectories) override;

  // Marks a break as the console's Ctrl-C does: under wine a process
  // without a console window cannot send itself the event.
  void RaiseBreak() override;

  void MakeProgram(std::string_view hostName, int exitStatus) override;
  void MakeUnloadableProgram(std::string_view hostName) override;
  std::vector<std::string> ChildParameters() override;

  int RunToEnd(const std::function<void(dos::Machine&)>& body) override;

  // The Windows path of the world's directory.
  const std::wstring& Root() const { return root_; }

 private:
  void MakeMachine(std::wstring_view commandLine);
  void RedirectConsole(void* handle);
  void RestoreConsole();

  std::wstring base_;  // holds the world's directory and the records beside it
  std::wstring root_;
  std::wstring previousDirectory_;
  std::unique_ptr<dos::win32::Win32Machine> machine_;
  void* savedConsole_ = nullptr;
  void* console_ = nullptr;  // the handle the console is redirected to
  std::vector<void*> heldByOthers_;
  std::vector<std::pair<std::wstring, std::optional<std::wstring>>> savedVariables_;
};

contract::WorldFactory Win32WorldFactory();

}  // namespace win32_test
