// TSshClient timings for bench/ssh_vs_openssh.sh: runs one command `runs` times against a
// server and prints each call's wall time in milliseconds, one a line; fails loudly when a
// call fails or (for the throughput run) the output is not the expected size.
// usage: ov_bench_sshclient <port> <user> <password> <runs> <command> [expected bytes]
//        ov_bench_sshclient --hold <bytes>: the time of only keeping that much output in a
//        string, 16 KiB at a time, as the client does (ssh writes its output away instead).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "clients/ssh/TSshClient.h"

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--hold") {
    const std::size_t bytes = static_cast<std::size_t>(std::atoll(argv[2]));
    const std::string piece(16384, 'x');
    std::string kept;
    const auto start = std::chrono::steady_clock::now();
    while (kept.size() < bytes) kept.append(piece, 0, std::min(piece.size(), bytes - kept.size()));
    const auto took = std::chrono::steady_clock::now() - start;
    if (kept.size() != bytes) return 1;
    std::printf("%.3f\n", std::chrono::duration<double, std::milli>(took).count());
    return 0;
  }
  if (argc < 6) {
    std::fprintf(stderr, "usage: %s port user password runs command [expected bytes]\n", argv[0]);
    return 2;
  }
  const uint32_t port = static_cast<uint32_t>(std::atoi(argv[1]));
  const int runs = std::atoi(argv[4]);
  const long long expected = argc > 6 ? std::atoll(argv[6]) : -1;
  const std::string knownHosts = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                                 "/ov_bench_known_hosts";
  for (int i = 0; i < runs; ++i) {
    ov::TSshClient client("OVT SSH client V1.29");
    client.m_sKnownHostsPath = knownHosts;
    client.m_nMaxOutput = 1 << 30;
    const auto start = std::chrono::steady_clock::now();
    const bool ok = client.Execute("127.0.0.1", port, argv[2], argv[3], argv[5]);
    const auto took = std::chrono::steady_clock::now() - start;
    if (!ok) {
      std::fprintf(stderr, "run %d failed: %s\n", i, client.m_sError.c_str());
      return 1;
    }
    if (expected >= 0 && static_cast<long long>(client.m_sStdout.size()) != expected) {
      std::fprintf(stderr, "run %d: %zu bytes, expected %lld\n", i, client.m_sStdout.size(),
                   expected);
      return 1;
    }
    std::printf("%.3f\n", std::chrono::duration<double, std::milli>(took).count());
  }
  return 0;
}
