// A fresh temporary directory per test, current while the test runs, with a
// Win32 machine on it. The directory of a failed test is kept and its place
// printed; the others are removed.
#pragma once

#include <memory>
#include <string>
#include <string_view>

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

  // The Windows path of the world's directory.
  const std::wstring& Root() const { return root_; }

 private:
  std::wstring root_;
  std::wstring previousDirectory_;
  std::unique_ptr<dos::win32::Win32Machine> machine_;
};

contract::WorldFactory Win32WorldFactory();

}  // namespace win32_test
