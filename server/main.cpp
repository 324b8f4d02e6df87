// TessarySvr: without arguments, runs the server in the foreground until SIGTERM or SIGINT.
#include <exception>
#include <iostream>

#include "server/service_module.h"
#include "server/signal_wait.h"

int main() {
  tessary::fnHoldStopSignals();
  tessary::TSrvTessarySrv service;
  try {
    service.ServiceStart();
  } catch (const std::exception& error) {
    std::cerr << "Service failed on start: " << error.what() << '\n';
    return 1;
  }
  tessary::fnWaitForStopSignal();
  try {
    service.ServiceStop();
  } catch (const std::exception& error) {
    std::cerr << "Service failed on stop: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
