#include "platform/posix/posix_machine.h"
#include "run/driver.h"

int main(int argc, char** argv) {
  // Static, not on the stack: the run's two text buffers are large, and
  // neither is ever destroyed, since the run ends the process itself.
  static dos::posix::PosixMachine machine(argc, argv);
  static talypack::Run run(machine);
  talypack::RunTalypack(run);
}
