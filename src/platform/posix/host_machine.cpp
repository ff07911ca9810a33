/*
 * Builds the one machine on the first call; later calls' arguments are ignored.
 */
#include "platform/host.h"
#include "platform/posix/posix_machine.h"

namespace dos {

Machine& HostMachine(int argc, char** argv) {
  static posix::PosixMachine machine(argc, argv);
  return machine;
}

}  // namespace dos
