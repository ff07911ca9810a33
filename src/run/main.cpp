#include "platform/posix/posix_machine.h"
#include "run/driver.h"

int main(int argc, char** argv) {
  static dos::posix::PosixMachine machine(argc, argv);
  dos::Install(&machine);
  talypack::RunTalypack();
}
