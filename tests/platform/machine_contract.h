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
#include <vector>

#include "platform/dos.h"

namespace contract {

// A machine with a fresh, empty current directory, and the means to lay out
// files in it. Names are DOS names relative to the current directory, with
// "\" between directories; the world decides how they appear on its disk
// (the host layer may use lower or mixed case to show the case-insensitive
// lookup). The files are laid out before the machine looks at them: like a
// run, a machine may take a directory it has read for what it holds, apart
// from what it makes and erases itself.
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
  // Another run holds the existing file, as DOS file sharing would.
  virtual void HoldForAnotherRun(std::string_view hostName) = 0;

  // From now on the console's bytes are kept, until TakeConsole returns them.
  virtual void CaptureConsole() = 0;
  virtual std::string TakeConsole() = 0;
  // From now on the console takes no byte more, as a full device.
  virtual void FillConsole() = 0;

  // The machine's parameters from now on, each without blanks. Machines
  // made before are gone.
  virtual void SetParameters(const std::vector<std::string>& params) = 0;
  // An environment variable other than PATH, with a value without blanks.
  virtual void SetVariable(std::string_view name, std::string_view value) = 0;
  // PATH leads to these directories of the world, in order.
  virtual void SetPath(const std::vector<std::string>& hostDirectories) = 0;

  // A Ctrl-C from the keyboard, now.
  virtual void RaiseBreak() = 0;

  // A program that records its parameters and ends with the status (0 to
  // 255), or is killed by a signal (dos::kKilled).
  virtual void MakeProgram(std::string_view hostName, int exitStatus) = 0;
  // A file that the machine cannot load as a program.
  virtual void MakeUnloadableProgram(std::string_view hostName) = 0;
  // The parameters the last program made by MakeProgram got when it ran.
  virtual std::vector<std::string> ChildParameters() = 0;

  // Runs the body as a run of its own and returns the exit code it ended
  // with, or -1 when the body returned without ending the run.
  virtual int RunToEnd(const std::function<void(dos::Machine&)>& body) = 0;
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

// The entry name a search finds, or "<error N>".
inline std::string Find(dos::Machine& machine, std::string_view name) {
  std::string entry;
  dos::Error error = machine.FindFirst(name, dos::kAnyAttribute, entry);
  return error == dos::kOk ? entry : "<error " + std::to_string(error) + ">";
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
