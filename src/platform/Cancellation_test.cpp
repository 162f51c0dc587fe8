#include "platform/Cancellation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "platform/Resolver.h"
#include "platform/TcpListener.h"
#include "platform/TcpStream.h"
#include "platform/UdpEndpoint.h"
#include "platform/WaitSet.h"

namespace ov::platform {
namespace {

using std::chrono::milliseconds;

// Far longer than any case takes: only the stop can end these waits in time.
constexpr milliseconds kLong(60000);

// The waits a stalled test sits in, each against a peer that never answers: a receive from a
// peer that accepted and stays silent, a connect to a listener whose queue is full (the
// kernel drops the handshake), a wait on a silent datagram socket, a pause, and a name
// look-up the stop ends while it waits.
struct TStalledWait {
  const char* name;
  std::function<int(TcpListener&)> wait;  // the error number it ended with
};

int ReceiveFromSilentPeer(TcpListener& listener) {
  TcpStream stream;
  if (stream.Connect(SocketAddress::LoopbackIPv4(listener.LocalPort()), kLong)) return -1;
  char buffer[16];
  std::size_t received = 0;
  return stream.Receive(buffer, sizeof(buffer), received, kLong).Code();
}

int ConnectToFullQueue(TcpListener& listener) {
  // A backlog of 0 holds one connection; the ones beyond are never answered.
  std::vector<TcpStream> queued(3);
  for (TcpStream& stream : queued) {
    if (Error e = stream.Connect(SocketAddress::LoopbackIPv4(listener.LocalPort()), kLong)) {
      return e.Code();
    }
  }
  return 0;
}

int WaitOnSilentSocket(TcpListener&) {
  UdpEndpoint quiet;
  if (quiet.Bind(SocketAddress::LoopbackIPv4(0))) return -1;
  WaitSet set;
  set.Add(quiet, Socket::Ready::kReadable);
  std::size_t ready = 0;
  return set.Wait(kLong, ready).Code();
}

int Pause(TcpListener&) {
  const auto start = std::chrono::steady_clock::now();
  Clock::Real().Sleep(kLong);
  return std::chrono::steady_clock::now() - start < kLong ? ECANCELED : 0;
}

TEST(CancellationTest, AStopEndsEveryStalledWaitOfItsThreads) {
  const TStalledWait kCases[] = {
      {"receive from a silent peer", ReceiveFromSilentPeer},
      {"connect to a full queue", ConnectToFullQueue},
      {"wait on a silent socket", WaitOnSilentSocket},
      {"pause", Pause},
  };
  for (const TStalledWait& c : kCases) {
    SCOPED_TRACE(c.name);
    TcpListener listener;
    ASSERT_FALSE(listener.Open(SocketAddress::LoopbackIPv4(0), 0));
    CancelSource stop;
    std::atomic<bool> waiting{false};
    int result = 0;
    std::thread test([&] {
      CancelScope scope(stop);
      waiting.store(true);
      result = c.wait(listener);
    });
    while (!waiting.load()) std::this_thread::yield();
    // The wait has begun (or is about to: a later one fails at its start).
    std::this_thread::sleep_for(milliseconds(100));
    stop.Cancel();
    test.join();
    EXPECT_EQ(result, ECANCELED);
  }
}

TEST(CancellationTest, OnlyTheThreadsUnderTheScopeAreStopped) {
  CancelSource stop;
  stop.Cancel();
  UdpEndpoint quiet;
  ASSERT_FALSE(quiet.Bind(SocketAddress::LoopbackIPv4(0)));
  WaitSet set;
  set.Add(quiet, Socket::Ready::kReadable);
  std::size_t ready = 0;
  {
    CancelScope scope(stop);
    EXPECT_TRUE(IsCurrentWaitCancelled());
    // Cancelled before it began: no wait at all.
    Error error = set.Wait(kLong, ready);
    EXPECT_EQ(error.Code(), ECANCELED);
    EXPECT_EQ(error.Text(), "poll: cancelled");
    std::vector<SocketAddress> addresses;
    EXPECT_EQ(Resolve("localhost", 80, AddressFamily::kAny, kLong, addresses).Code(), ECANCELED);
  }
  // Outside the scope the same thread waits as before: a plain time-out.
  EXPECT_FALSE(IsCurrentWaitCancelled());
  EXPECT_FALSE(set.Wait(milliseconds(1), ready));
  EXPECT_EQ(ready, 0u);
  std::thread other([&] {
    WaitSet own;
    own.Add(quiet, Socket::Ready::kReadable);
    std::size_t count = 0;
    EXPECT_FALSE(own.Wait(milliseconds(1), count));
  });
  other.join();
}

}  // namespace
}  // namespace ov::platform
