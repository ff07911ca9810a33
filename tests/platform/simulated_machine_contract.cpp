// The machine contract run against the simulated DOS machine, in a current
// directory below the root of drive C so that relative names are exercised.
#include <memory>

#include "platform/machine_contract.h"
#include "support/simulated_dos.h"

namespace {

class SimulatedWorld final : public contract::World {
 public:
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
    return dos_.Exists(hostName) ? dos_.FileBytes(hostName) : "<missing>";
  }

  void MakeReadOnly(std::string_view hostName) override {
    dos_.SetAttributes(hostName, dos_.Attributes(hostName) | dos::sim::kReadOnly);
  }

 private:
  dos::sim::SimulatedDos dos_;
};

}  // namespace

namespace contract {

INSTANTIATE_TEST_SUITE_P(Simulated, MachineContract,
                         testing::Values(WorldFactory{
                             "Simulated", [] { return std::make_unique<SimulatedWorld>(); }}),
                         WorldLabel);

}  // namespace contract
