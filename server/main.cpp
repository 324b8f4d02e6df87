// TessarySvr: registers itself with the service manager ("/install", "/uninstall", "/silent") or,
// without switches, runs as the service until the service manager stops it.
#include "server/service/service_host.h"
#include "server/service/service_module.h"

int main(int argc, char* argv[]) {
  tessary::TSrvTessarySrv service;
  return tessary::fnServiceMain(argc, argv,
                                {[&service] { service.ServiceStart(); }, [&service] { service.ServiceStop(); },
                                 [&service] { return service.fnStartLine(); }});
}
