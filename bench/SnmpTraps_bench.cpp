// SNMP trap collector: a local sender sends version-1 traps (two bindings each) to the
// collector on loopback for 10 s, never more than a window of traps ahead of what the store
// holds, so that no datagram is lost in the socket buffer; a reader takes the stored traps
// out as the trap agent does. Prints the traps per second stored and how many were lost (0
// expected), after checking a stored trap's fields. Run by hand:
//   build/release/bench/ov_bench_snmptraps [seconds] [window]
#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "clients/TSnmpManager.h"
#include "platform/SocketAddress.h"
#include "platform/UdpEndpoint.h"
#include "testing/SnmpTrapDatagram.h"

using namespace ov;
using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
  const uint64_t window = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 128;

  TSnmpManager::TCollectorSettings settings;
  settings.port = 0;
  settings.maxTraps = 1000000;
  TSnmpManager manager(std::move(settings));
  if (!manager.StartTrapCollector()) {
    std::fprintf(stderr, "cannot start the collector\n");
    return 1;
  }
  platform::UdpEndpoint sender;
  if (sender.Open(AF_INET)) return 1;
  const platform::SocketAddress to = platform::SocketAddress::LoopbackIPv4(manager.GetTrapPort());
  const std::vector<uint8_t> datagram = SnmpV1Trap(
      "public", {1, 3, 6, 1, 4, 1, 8072, 2, 3}, std::string("\x0a\x00\x00\x01", 4), 6, 17, 1234,
      {{{1, 3, 6, 1, 2, 1, 1, 5, 0}, 0x04, 0, "bench-host"},
       {{1, 3, 6, 1, 2, 1, 2, 2, 1, 10, 40}, 0x41, 123456, ""}});

  uint64_t sent = 0;
  uint64_t taken = 0;
  bool checked = false;
  TSnmpTrapArray traps;
  auto stored = [&]() {
    std::size_t count = 0;
    manager.GetTrapCount(count);
    return taken + count;
  };
  auto takeOut = [&]() {
    traps.clear();
    if (manager.GetTraps("10.0.0.1", "", "public", traps)) {
      if (!checked) {
        const TSnmpTrap& trap = traps.front();
        checked = trap.enterprise == "1.3.6.1.4.1.8072.2.3" && trap.specificTrap == "17" &&
                  trap.bindings.size() == 2 && trap.bindings[0].second == "bench-host" &&
                  trap.bindings[1].first == "1.3.6.1.2.1.2.2.1.10.40" &&
                  trap.bindings[1].second == "123456";
      }
      taken += traps.size();
    }
  };

  const auto start = Clock::now();
  const auto end = start + std::chrono::seconds(seconds);
  while (Clock::now() < end) {
    if (sent - stored() < window) {
      for (int i = 0; i < 16; ++i) {
        if (sender.SendTo(datagram.data(), datagram.size(), to)) break;
        ++sent;
      }
    }
    if (stored() - taken > 4096) takeOut();
  }
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  // What was sent in time and is still on its way.
  const auto settle = Clock::now() + std::chrono::seconds(5);
  while (stored() < sent && Clock::now() < settle) takeOut();
  takeOut();
  const uint64_t total = stored();
  manager.Close();
  if (!checked || total == 0) {
    std::fprintf(stderr, "the stored traps were not what was sent\n");
    return 1;
  }
  std::printf("traps sent %llu, stored %llu, lost %llu in %.1f s (window %llu)\n",
              static_cast<unsigned long long>(sent), static_cast<unsigned long long>(total),
              static_cast<unsigned long long>(sent - total), elapsed,
              static_cast<unsigned long long>(window));
  std::printf("stored without loss: %.0f traps/s\n", total / elapsed);
  return sent == total ? 0 : 2;
}
