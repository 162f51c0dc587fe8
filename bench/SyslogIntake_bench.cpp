// Syslog intake: a local sender sends datagrams to the syslog server at rising rates for one
// second each; the highest rate at which every datagram arrived in the list is printed. A
// scripted run: build/release/bench/ov_bench_syslog [seconds per rate]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "clients/TSocket.h"
#include "clients/TTavrixSyslogServer.h"
#include "platform/Clock.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct TResult {
  long sent = 0;
  long kept = 0;
  double achieved = 0;  // datagrams per second the sender managed
};

TResult RunRate(long rate, double seconds) {
  TResult result;
  ov::TTavrixSyslogServer server(nullptr, ov::platform::Clock::Real(), 10000000);
  server.SetPort(0);
  server.SetTimeToLive(3600);
  if (server.Start() != 0 || !server.WaitUntilBound(5s) || server.GetBoundPort() == 0) {
    std::fprintf(stderr, "syslog server did not start\n");
    std::exit(1);
  }
  ov::TSocket sender;
  if (!sender.Create(0, ov::TSocket::kUdp)) std::exit(1);
  const long total = static_cast<long>(static_cast<double>(rate) * seconds);
  const auto start = Clock::now();
  // Paced in 1 ms steps: each step sends what the rate owes by then.
  while (result.sent < total) {
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    const long due = std::min(total, static_cast<long>(elapsed * static_cast<double>(rate)) + 1);
    for (; result.sent < due; ++result.sent) {
      const std::string datagram = "<13>Dec 15 10:00:00 bench message " + std::to_string(result.sent);
      sender.SendTo(datagram.data(), static_cast<int>(datagram.size()), server.GetBoundPort(),
                    ov::TString("127.0.0.1"));
    }
    std::this_thread::sleep_for(1ms);
  }
  result.achieved = static_cast<double>(result.sent) /
                    std::chrono::duration<double>(Clock::now() - start).count();
  // What is still in the socket's buffer is taken in within a pass or two.
  long last = -1;
  for (int i = 0; i < 50; ++i) {
    std::this_thread::sleep_for(100ms);
    const long now = server.GetMessageCount();
    if (now == last && now == result.sent) break;
    last = now;
  }
  result.kept = server.GetMessageCount();
  // The real work: every kept message is a parsed datagram of this run, in order.
  ov::TPtrArray<std::shared_ptr<const ov::ISyslogServer::TMessage>> messages;
  server.ReadMessages(messages, 0);
  long previous = -1;
  for (const auto& message : messages) {
    const std::string text = message->text.Str();
    const std::size_t at = text.rfind("message ");
    if (message->facilityText.Str() != "User" || at == std::string::npos) {
      std::fprintf(stderr, "unexpected message: %s\n", text.c_str());
      std::exit(1);
    }
    const long number = std::atol(text.c_str() + at + 8);
    if (number <= previous) {
      std::fprintf(stderr, "messages out of order\n");
      std::exit(1);
    }
    previous = number;
  }
  server.SignalStop();
  server.Join();
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 1.0;
  const std::vector<long> rates = {1000, 2000, 5000, 10000, 20000, 50000, 100000, 200000, 400000};
  long best = 0;
  std::printf("%10s %10s %10s %12s\n", "rate/s", "sent", "kept", "sender rate/s");
  for (long rate : rates) {
    const TResult result = RunRate(rate, seconds);
    std::printf("%10ld %10ld %10ld %12.0f\n", rate, result.sent, result.kept, result.achieved);
    // A rate counts only when the sender kept up with it and nothing was lost.
    if (result.kept == result.sent && result.achieved >= 0.95 * static_cast<double>(rate)) {
      best = rate;
    }
  }
  std::printf("highest rate taken in without loss: %ld datagrams/s\n", best);
  return 0;
}
