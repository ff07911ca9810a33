// One contract for every implementation of dos::Machine: the host layer in a
// temporary directory and the simulated DOS machine. Each implementation
// instantiates the MachineContract suite with a factory of its own, so the
// simulation cannot drift from the real thing.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "platform/dos.h"

namespace contract {

// A machine with a fresh, empty current directory, and the means to lay out
// files in it. Names are DOS names relative to the current directory, with
// "\" between directories; the world decides how they appear on its disk
// (the host layer may use lower or mixed case to show the case-insensitive
// lookup).
class World {
 public:
  virtual ~World() = default;
  virtual dos::Machine& Machine() = 0;
  // Creates a file (and the directories on its way) holding the bytes,
  // stored under hostName's spelling where the world has one.
  virtual void MakeFile(std::string_view hostName, std::string_view bytes) = 0;
  virtual void MakeDirectory(std::string_view hostName) = 0;
  // The bytes of a file, or "<missing>" when there is none.
  virtual std::string ReadBack(std::string_view hostName) = 0;
  // Makes a file read-only (the DOS attribute).
  virtual void MakeReadOnly(std::string_view hostName) = 0;
};

struct WorldFactory {
  std::string label;
  std::function<std::unique_ptr<World>()> make;
};

// Names the world in test output, instead of a dump of the factory's bytes.
inline void PrintTo(const WorldFactory& factory, std::ostream* out) { *out << factory.label; }

inline std::string WorldLabel(const testing::TestParamInfo<WorldFactory>& info) {
  return info.param.label;
}

class MachineContract : public testing::TestWithParam<WorldFactory> {
 protected:
  void SetUp() override { world_ = GetParam().make(); }
  World& world() { return *world_; }
  dos::Machine& machine() { return world_->Machine(); }

 private:
  std::unique_ptr<World> world_;
};

}  // namespace contract
