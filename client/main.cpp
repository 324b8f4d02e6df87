// TessaryCli, the logon client: started at logon with the server's host name as its only argument.
#include <string>
#include <vector>

#include "client/client_run.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return tessary::fnRunClient(arguments);
}
