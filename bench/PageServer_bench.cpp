// A page server for bench/pages_vs_nginx.sh: the manager of ObjectModelBench.h with <hosts>
// hosts of <agents> agents each (10 networks), the object module, a real web server on loopback
// and one logged-in administrator. Prints "<port> <session id>" on one line, then serves until
// its standard input closes. Not a Google Benchmark: the script drives it with wrk.
//   build/release/bench/ov_bench_pageserver <hosts> <agents per host>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "ObjectModelBench.h"
#include "core/TOperator.h"
#include "testing/TPageCapture.h"

int main(int argc, char** argv) {
  using namespace ov;
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <hosts> <agents per host>\n", argv[0]);
    return 2;
  }
  const int hosts = std::atoi(argv[1]);
  const int agents = std::atoi(argv[2]);
  if (hosts < 1 || agents < 0) {
    std::fprintf(stderr, "hosts must be at least 1, agents at least 0\n");
    return 2;
  }
  TObjectModelBench model("ov_bench_pageserver", 10, hosts, agents);
  auto capture = std::make_unique<TPageCapture>();
  capture->SetKeepVariables(false);
  capture->SetObjectModule(model.module.get());
  // The agent rights of the agent-list benchmark and the object and network reading rights;
  // the object list looks the operator up in the model too.
  const uint32_t rights = 0x20 | 0x800 | 0x1000 | TOperator::kRightObjectsRead |
                          TOperator::kRightNetworksRead;
  const std::string session = model.LogIn(*capture, "admin", rights);
  if (session.empty()) {
    std::fprintf(stderr, "the log-in was refused\n");
    return 1;
  }
  std::printf("%u %s\n", static_cast<unsigned>(capture->Server().GetPort()), session.c_str());
  std::fflush(stdout);
  std::string line;
  while (std::getline(std::cin, line)) {
  }
  capture.reset();
  return 0;
}
