/*
 * Installs the host's machine first, then hands control to the run.
 */
#include "platform/host.h"
#include "run/driver.h"

int main(int argc, char** argv) {
  dos::Install(&dos::HostMachine(argc, argv));
  talypack::RunTalypack();
}
