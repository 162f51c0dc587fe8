#include "platform/ReadinessLoop.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Cancellation.h"
#include "platform/ProcessFigures.h"
#include "platform/TcpListener.h"
#include "platform/TcpStream.h"
#include "testing/TNetworkLab.h"

namespace ov::platform {
namespace {

using std::chrono::milliseconds;

// The outcomes of a number of waits, as their completions deliver them.
class TOutcomes {
 public:
  ReadinessLoop::Done Slot(std::size_t index) {
    {
      std::lock_guard<std::mutex> hold(m_mutex);
      if (m_errors.size() <= index) m_errors.resize(index + 1);
    }
    return [this, index](const Error& error) {
      std::lock_guard<std::mutex> hold(m_mutex);
      m_errors[index] = error;
      ++m_done;
      m_changed.notify_all();
    };
  }
  bool WaitFor(std::size_t count, milliseconds timeout) {
    std::unique_lock<std::mutex> hold(m_mutex);
    return m_changed.wait_for(hold, timeout, [&] { return m_done >= count; });
  }
  Error At(std::size_t index) {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_errors[index];
  }
  std::size_t Done() {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_done;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<Error> m_errors;
  std::size_t m_done = 0;
};

constexpr milliseconds kWait{5000};

uint32_t ThreadCount() {
  ProcessFigures figures;
  EXPECT_FALSE(ReadOwnProcessFigures(figures));
  return figures.threadCount;
}

TcpListener Listening() {
  TcpListener listener;
  EXPECT_FALSE(listener.Open(SocketAddress::LoopbackIPv4(0)));
  return listener;
}

TEST(ReadinessLoopTest, ConnectsAndReportsTheConnectsOwnErrors) {
  ReadinessLoop loop;
  ASSERT_FALSE(loop.Start());
  TcpListener open = Listening();
  uint16_t closedPort = 0;
  {
    TcpListener closed = Listening();
    closedPort = closed.LocalPort();
  }
  const struct {
    uint16_t port;
    int code;
    const char* text;
  } kCases[] = {
      {open.LocalPort(), 0, ""},
      {closedPort, ECONNREFUSED, "connect 127.0.0.1:%u: Connection refused"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.port);
    TcpStream stream;
    TOutcomes outcomes;
    loop.Connect(stream, SocketAddress::LoopbackIPv4(c.port), kWait, outcomes.Slot(0));
    ASSERT_TRUE(outcomes.WaitFor(1, kWait));
    const Error error = outcomes.At(0);
    EXPECT_EQ(error.Code(), c.code) << error.Text();
    if (c.code != 0) {
      char text[64];
      std::snprintf(text, sizeof(text), c.text, static_cast<unsigned>(c.port));
      EXPECT_EQ(error.Text(), text);
    } else {
      EXPECT_EQ(stream.GetPeerAddress().Port(), c.port);
    }
  }
  EXPECT_EQ(loop.GetWaitingCount(), 0u);
}

// A server that accepts and stays silent: the waits for its first answer end at their
// time-outs, all on the loop's one thread; the one it answers ends at once.
TEST(ReadinessLoopTest, ManyFirstAnswerWaitsHoldNoThreadsAndEndInTime) {
  constexpr std::size_t kSilent = 200;
  ReadinessLoop loop;
  ASSERT_FALSE(loop.Start());
  TcpListener listener = Listening();
  std::vector<TcpStream> clients(kSilent + 1);
  std::vector<TcpStream> served(kSilent + 1);
  for (std::size_t i = 0; i < clients.size(); ++i) {
    ASSERT_FALSE(clients[i].Connect(SocketAddress::LoopbackIPv4(listener.LocalPort()), kWait));
    SocketAddress peer;
    ASSERT_FALSE(listener.Accept(served[i], peer, kWait));
  }
  const uint32_t threadsBefore = ThreadCount();
  TOutcomes outcomes;
  const auto start = std::chrono::steady_clock::now();
  for (std::size_t i = 0; i < kSilent; ++i) {
    loop.Wait(clients[i], Socket::Ready::kReadable, milliseconds(300), outcomes.Slot(i));
  }
  loop.Wait(clients[kSilent], Socket::Ready::kReadable, kWait, outcomes.Slot(kSilent));
  EXPECT_EQ(loop.GetWaitingCount(), kSilent + 1);
  EXPECT_EQ(ThreadCount(), threadsBefore);
  std::size_t sent = 0;
  ASSERT_FALSE(served[kSilent].Send("220 ready\r\n", 11, sent, kWait));
  ASSERT_TRUE(outcomes.WaitFor(kSilent + 1, kWait));
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(outcomes.At(kSilent)) << outcomes.At(kSilent).Text();
  for (std::size_t i = 0; i < kSilent; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(outcomes.At(i).Code(), ETIMEDOUT);
  }
  EXPECT_GE(took, milliseconds(290));
  EXPECT_LT(took, milliseconds(3000));
  EXPECT_EQ(loop.GetWaitingCount(), 0u);
}

// The manager's stop: every wait ends at once, and later ones before they begin.
TEST(ReadinessLoopTest, ACancelledSourceEndsEveryWait) {
  CancelSource stop;
  ReadinessLoop loop;
  ASSERT_FALSE(loop.Start(&stop));
  TcpListener listener = Listening();
  std::vector<TcpStream> clients(20);
  std::vector<TcpStream> served(clients.size());
  TOutcomes outcomes;
  for (std::size_t i = 0; i < clients.size(); ++i) {
    ASSERT_FALSE(clients[i].Connect(SocketAddress::LoopbackIPv4(listener.LocalPort()), kWait));
    SocketAddress peer;
    ASSERT_FALSE(listener.Accept(served[i], peer, kWait));
    loop.Wait(clients[i], Socket::Ready::kReadable, std::chrono::hours(1), outcomes.Slot(i));
  }
  stop.Cancel();
  ASSERT_TRUE(outcomes.WaitFor(clients.size(), kWait));
  for (std::size_t i = 0; i < clients.size(); ++i) EXPECT_EQ(outcomes.At(i).Code(), ECANCELED);
  TOutcomes late;
  TcpStream stream;
  loop.Connect(stream, SocketAddress::LoopbackIPv4(listener.LocalPort()), kWait, late.Slot(0));
  ASSERT_TRUE(late.WaitFor(1, kWait));
  EXPECT_EQ(late.At(0).Code(), ECANCELED);
}

// Work posted from other threads runs on the loop's thread, even while a long wait is on;
// once the loop is cancelled nothing more is taken, and nothing is called for it.
TEST(ReadinessLoopTest, PostedWorkRunsOnTheLoopUntilTheStop) {
  CancelSource stop;
  ReadinessLoop loop;
  EXPECT_FALSE(loop.Post([](const Error&) { ADD_FAILURE() << "ran on a loop never started"; }));
  ASSERT_FALSE(loop.Start(&stop));
  TcpListener listener = Listening();
  TcpStream client;
  TcpStream served;
  ASSERT_FALSE(client.Connect(SocketAddress::LoopbackIPv4(listener.LocalPort()), kWait));
  SocketAddress peer;
  ASSERT_FALSE(listener.Accept(served, peer, kWait));
  TOutcomes silent;
  loop.Wait(client, Socket::Ready::kReadable, std::chrono::hours(1), silent.Slot(0));
  TOutcomes posted;
  std::mutex threadsMutex;
  std::vector<std::thread::id> threads;
  std::vector<std::thread> posters;
  for (std::size_t i = 0; i < 4; ++i) {
    ReadinessLoop::Done slot = posted.Slot(i);
    posters.emplace_back([&, slot] {
      EXPECT_TRUE(loop.Post([&, slot](const Error& error) {
        {
          std::lock_guard<std::mutex> hold(threadsMutex);
          threads.push_back(std::this_thread::get_id());
        }
        slot(error);
      }));
    });
  }
  for (std::thread& poster : posters) poster.join();
  ASSERT_TRUE(posted.WaitFor(4, kWait));
  for (std::size_t i = 0; i < 4; ++i) EXPECT_FALSE(posted.At(i));
  for (const std::thread::id& thread : threads) {
    EXPECT_EQ(thread, threads.front());
    EXPECT_NE(thread, std::this_thread::get_id());
  }
  EXPECT_EQ(silent.Done(), 0u);
  stop.Cancel();
  ASSERT_TRUE(silent.WaitFor(1, kWait));
  EXPECT_FALSE(loop.Post([](const Error&) { ADD_FAILURE() << "ran after the stop"; }));
}

TEST(ReadinessLoopTest, StopEndsTheWaitsItFinds) {
  ReadinessLoop loop;
  ASSERT_FALSE(loop.Start());
  TcpListener listener = Listening();
  TcpStream client;
  TcpStream served;
  ASSERT_FALSE(client.Connect(SocketAddress::LoopbackIPv4(listener.LocalPort()), kWait));
  SocketAddress peer;
  ASSERT_FALSE(listener.Accept(served, peer, kWait));
  TOutcomes outcomes;
  loop.Wait(client, Socket::Ready::kReadable, std::chrono::hours(1), outcomes.Slot(0));
  loop.Stop();
  EXPECT_EQ(outcomes.Done(), 1u);
  EXPECT_EQ(outcomes.At(0).Code(), ECANCELED);
}

// A host that drops the handshake: the connect ends at its time-out with TcpStream's text.
TEST(ReadinessLoopTest, AConnectToASilentAddressTimesOutWithinItsLimit) {
  ov::TNetworkLab lab;
  ASSERT_TRUE(lab.Ok()) << lab.Error();
  ASSERT_TRUE(lab.AddSilentAddress("10.77.0.50")) << lab.Error();
  SocketAddress silent;
  ASSERT_TRUE(SocketAddress::Parse("10.77.0.50", 80, silent));
  ReadinessLoop loop;
  ASSERT_FALSE(loop.Start());
  std::vector<TcpStream> streams(50);
  TOutcomes outcomes;
  const auto start = std::chrono::steady_clock::now();
  for (std::size_t i = 0; i < streams.size(); ++i) {
    loop.Connect(streams[i], silent, milliseconds(500), outcomes.Slot(i));
  }
  ASSERT_TRUE(outcomes.WaitFor(streams.size(), kWait));
  const auto took = std::chrono::steady_clock::now() - start;
  for (std::size_t i = 0; i < streams.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(outcomes.At(i).Text(), "connect 10.77.0.50:80: Connection timed out");
  }
  EXPECT_GE(took, milliseconds(450));
  EXPECT_LT(took, milliseconds(2500));
}

// Names are looked up for the loop on the resolver's few threads, however many are asked for
// at once; each answer comes with the port, and an unknown name with the resolver's error.
TEST(ReadinessLoopTest, LookUpsAnswerOnTheLoopFromAFewThreads) {
  TNetworkLab lab;
  constexpr int kNames = 100;
  std::string hosts = "127.0.0.1 localhost\n";
  for (int i = 0; i < kNames; ++i) {
    hosts += "10.77.1." + std::to_string(i + 1) + " h" + std::to_string(i) + ".lab\n";
  }
  ASSERT_TRUE(lab.SetHostsFile(hosts)) << lab.Error();
  ReadinessLoop loop;
  ASSERT_FALSE(loop.Start());
  const uint32_t before = ThreadCount();
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> answers(kNames + 1);
  int done = 0;
  uint32_t most = before;
  for (int i = 0; i <= kNames; ++i) {
    const std::string name = i < kNames ? "h" + std::to_string(i) + ".lab" : "nosuch.invalid";
    loop.Resolve(name, 25, AddressFamily::kIPv4, kWait,
                 [&, i](const Error& error, const std::vector<SocketAddress>& found) {
                   std::lock_guard<std::mutex> hold(mutex);
                   answers[static_cast<std::size_t>(i)] =
                       error ? "error" : (found.empty() ? "none" : found.front().Text());
                   ++done;
                   changed.notify_all();
                 });
    most = std::max(most, ThreadCount());
  }
  {
    std::unique_lock<std::mutex> hold(mutex);
    ASSERT_TRUE(changed.wait_for(hold, kWait, [&] { return done == kNames + 1; }));
  }
  for (int i = 0; i < kNames; ++i) {
    EXPECT_EQ(answers[static_cast<std::size_t>(i)], "10.77.1." + std::to_string(i + 1) + ":25");
  }
  EXPECT_EQ(answers[kNames], "error");
  EXPECT_LE(most, before + 8);
  EXPECT_LE(GetBackgroundResolverThreads(), 8);
  EXPECT_EQ(loop.GetWaitingCount(), 0u);
}

}  // namespace
}  // namespace ov::platform
