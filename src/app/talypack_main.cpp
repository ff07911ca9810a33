#include "platform/host.h"
#include "run/driver.h"
#include "run/host_options.h"

int main(int argc, char** argv) {
  // Static, not on the stack: the run's two text buffers are large, and
  // neither is ever destroyed, since the run ends the process itself.
  static talypack::Run run(dos::HostMachine(argc, argv));
  talypack::AnswerHostOption(run.context, dos::HostOptionOf(argc, argv));
  talypack::RunTalypack(run);
}
