// The machine contract run against the simulated DOS machine, in a current
// directory below the root of drive C so that relative names are exercised.
#include <memory>
#include <string>
#include <vector>

#include "platform/dos_rules.h"
#include "platform/machine_contract.h"
#include "support/simulated_dos.h"

namespace {

class SimulatedWorld final : public contract::World {
 public:
  // Names without a drive or a leading "\" then stand for files in C:\WORK, so "A.PAS" is
  // C:\WORK\A.PAS.
  SimulatedWorld() {
    dos_.SetCurrentDrive('C');
    dos_.SetCurrentDirectory('C', "WORK");
  }

  dos::Machine& Machine() override { return dos_; }

  void MakeFile(std::string_view hostName, std::string_view bytes) override {
    dos_.AddFile(hostName, bytes);
  }

  void MakeDirectory(std::string_view hostName) override { dos_.AddDirectory(hostName); }

  std::string ReadBack(std::string_view hostName) override {
    // Exists is asked first because FileBytes records a defect for a name without an entry.
    return dos_.Exists(hostName) ? dos_.FileBytes(hostName) : "<missing>";
  }

  void MakeReadOnly(std::string_view hostName) override {
    // The other attributes are kept; only the read-only bit is added.
    dos_.SetAttributes(hostName, dos_.Attributes(hostName) | dos::sim::kReadOnly);
  }

  void HoldForAnotherRun(std::string_view hostName) override { dos_.HoldForAnotherRun(hostName); }

  // Nothing is redirected: the capture is a mark in the bytes the machine keeps. With 20 bytes
  // written before, TakeConsole gives those from offset 20 on.
  void CaptureConsole() override { consoleFrom_ = dos_.ConsoleBytes().size(); }
  std::string TakeConsole() override { return dos_.ConsoleBytes().substr(consoleFrom_); }
  void FillConsole() override { dos_.FailConsoleAfter(0); }

  void SetParameters(const std::vector<std::string>& params) override {
    dos_.SetParameters(params);
  }
  void SetVariable(std::string_view name, std::string_view value) override {
    // SetEnvironment gets the whole list at each call, so environment_ keeps what earlier calls
    // added.
    environment_.push_back(std::string(name) + "=" + std::string(value));
    dos_.SetEnvironment(environment_);
  }
  void SetPath(const std::vector<std::string>& hostDirectories) override {
    std::string path = "PATH=";
    for (const std::string& directory : hostDirectories) {
      // The "=" at the end tells that no directory stands there yet: BIN and TOOLS give
      // PATH=C:\WORK\BIN;C:\WORK\TOOLS.
      if (path.back() != '=') path += ';';
      path += "C:\\WORK\\" + directory;
    }
    environment_.push_back(path);
    dos_.SetEnvironment(environment_);
  }

  // The break arrives at the next service call, not during this one.
  void RaiseBreak() override { dos_.BreakAtServiceCall(1); }

  void MakeProgram(std::string_view hostName, int exitStatus) override {
    dos_.AddFile(hostName, "MZ");
    // The result is set on the machine without the name, so it is not bound to this file.
    dos_.SetChildResult({exitStatus, dos::kOk, nullptr});
  }
  void MakeUnloadableProgram(std::string_view hostName) override {
    dos_.AddFile(hostName, "no program");
    dos_.SetChildResult({0, dos::kInvalidFormat, nullptr});
  }
  std::vector<std::string> ChildParameters() override {
    // Without a run there is no tail to split, and back() on an empty list would be undefined.
    if (dos_.ChildRuns().empty()) return {};
    return dos::SplitCommandTail(dos_.ChildRuns().back().tail);
  }

  int RunToEnd(const std::function<void(dos::Machine&)>& body) override {
    return dos_.RunToEnd([&] { body(dos_); });
  }

 private:
  dos::sim::SimulatedDos dos_;
  std::vector<std::string> environment_;
  std::size_t consoleFrom_ = 0;
};

}  // namespace

namespace contract {

INSTANTIATE_TEST_SUITE_P(Simulated, MachineContract,
                         testing::Values(WorldFactory{
                             "Simulated", [] { return std::make_unique<SimulatedWorld>(); }}),
                         WorldLabel);

}  // namespace contract
