#include "platform/WaitSet.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/TcpListener.h"
#include "platform/TcpStream.h"
#include "platform/UdpEndpoint.h"
#include "platform/WakeEvent.h"

namespace ov::platform {
namespace {

using std::chrono::milliseconds;

TEST(WaitSetTest, WokenByItsEventFromAnotherThread) {
  UdpEndpoint quiet;
  ASSERT_FALSE(quiet.Bind(SocketAddress::LoopbackIPv4(0)));
  WakeEvent wake;
  ASSERT_FALSE(wake.Open());
  WaitSet set;
  const std::size_t socketIndex = set.Add(quiet, Socket::Ready::kReadable);
  const std::size_t wakeIndex = set.Add(wake);
  std::thread waker([&] {
    std::this_thread::sleep_for(milliseconds(20));
    wake.Set();
  });
  std::size_t ready = 0;
  const auto start = std::chrono::steady_clock::now();
  // Far longer than the waker needs: only the event can end this wait in time.
  ASSERT_FALSE(set.Wait(milliseconds(30000), ready));
  const auto took = std::chrono::steady_clock::now() - start;
  waker.join();
  EXPECT_EQ(ready, 1u);
  EXPECT_TRUE(set.IsReady(wakeIndex));
  EXPECT_FALSE(set.IsReady(socketIndex));
  // Generous: the set woke at the event, not at its time-out.
  EXPECT_LT(took, milliseconds(2000));
  // The event stays set until reset.
  EXPECT_TRUE(wake.IsSet());
  ASSERT_FALSE(set.Wait(milliseconds(0), ready));
  EXPECT_EQ(ready, 1u);
  wake.Reset();
  EXPECT_FALSE(wake.IsSet());
}

TEST(WaitSetTest, WaitsForTheFirstReadyEntryOrTheTimeOut) {
  TcpListener listener;
  ASSERT_FALSE(listener.Open(SocketAddress::LoopbackIPv4(0)));
  UdpEndpoint udp;
  ASSERT_FALSE(udp.Bind(SocketAddress::LoopbackIPv4(0)));
  WakeEvent wake;
  ASSERT_FALSE(wake.Open());
  WaitSet set;
  const std::size_t listenIndex = set.Add(listener, Socket::Ready::kReadable);
  const std::size_t udpIndex = set.Add(udp, Socket::Ready::kReadable);
  set.Add(wake);
  static const struct {
    const char* what;
    milliseconds timeout;
  } kTimeOuts[] = {{"zero", milliseconds(0)}, {"negative", milliseconds(-5)},
                   {"short", milliseconds(20)}};
  for (const auto& c : kTimeOuts) {
    SCOPED_TRACE(c.what);
    std::size_t ready = 7;
    ASSERT_FALSE(set.Wait(c.timeout, ready));
    EXPECT_EQ(ready, 0u);
  }
  TcpStream client;
  ASSERT_FALSE(client.Connect(SocketAddress::LoopbackIPv4(listener.LocalPort()),
                              milliseconds(2000)));
  std::size_t ready = 0;
  ASSERT_FALSE(set.Wait(milliseconds(2000), ready));
  EXPECT_TRUE(set.IsReady(listenIndex));
  EXPECT_FALSE(set.IsReady(udpIndex));
  // A stream with room to send is ready for writing at once.
  WaitSet writable;
  const std::size_t clientIndex = writable.Add(client, Socket::Ready::kWritable);
  ASSERT_FALSE(writable.Wait(milliseconds(2000), ready));
  EXPECT_TRUE(writable.IsReady(clientIndex));
}

}  // namespace
}  // namespace ov::platform
