// TFirstConnect: the connect a test begins with, made ahead by the test road on its readiness
// loop while no thread waits (a silent host's test then holds a worker only for the moment
// it takes to fail). The road asks the agent for the peer (TTavrixPlugin::GetFirstConnect)
// as it makes the test, the loop resolves a host name and connects, and the test's thread puts the result over the
// test (TScope) where the kind's own connect takes it (Take) instead of connecting again.
// Owned by its test; one thread at a time.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/Error.h"
#include "platform/SocketAddress.h"
#include "platform/TcpStream.h"

namespace ov {

// The road's count of the connects made ahead that hold a socket (connecting, or connected
// and queued for a worker), shared with the connects, which may outlive the road. A connect
// that goes while tests wait for a socket asks the road (through `freed`) to start them.
struct TAheadSlots {
  std::atomic<int> held{0};
  std::atomic<int> heldAfterFailure{0};  // of them, tests of agents whose last test failed
  std::atomic<int> waiting{0};           // tests waiting for a socket
  std::atomic<bool> pumpAsked{false};    // `freed` was called, and the road has not yet looked
  std::mutex mutex;                      // over `freed`
  std::function<void()> freed;           // set by the road; empty once it is gone

  // A connect's socket goes: counted back, and the waiting tests' turn asked for once.
  void Release(bool afterFailure);
};

struct TFirstConnect {
  // The peer; for a host given by name, empty until the loop has resolved hostName (its
  // first IPv4 address, as TSocket::Connect takes) with the port.
  platform::SocketAddress peer;
  std::string hostName;
  uint16_t port = 0;
  std::chrono::milliseconds timeout{0};
  bool keepAlive = false;  // set before connecting, as the kind would
  // The test timer's reading as the connect began: the connect counts in the test's time.
  uint32_t startTick = 0;
  // The loop's result: the connected stream, or the connect's error.
  platform::TcpStream stream;
  platform::Error error;
  // For a kind whose server speaks first: how long the test waits for that first answer after
  // the connect (0: it does not begin by reading), waited on the loop too. The test's own read
  // then has only the time left to its end (answerBy); answered: the socket turned readable.
  std::chrono::milliseconds answerWait{0};
  std::chrono::steady_clock::time_point answerBy{};
  bool answered = false;
  // The road's count of connects made ahead that hold a socket; counted back when this
  // connect goes (in the second count too, for a test of an agent whose last test failed).
  std::shared_ptr<TAheadSlots> heldAhead;
  bool heldAfterFailure = false;

  TFirstConnect() = default;
  ~TFirstConnect();
  TFirstConnect(const TFirstConnect&) = delete;
  TFirstConnect& operator=(const TFirstConnect&) = delete;

  // Puts the connect over the tests of this thread while the scope lives.
  // REQUIRES: made and destroyed on one thread; the connect outlives the scope.
  class TScope {
   public:
    explicit TScope(std::unique_ptr<TFirstConnect>& connect);
    ~TScope();
    TScope(const TScope&) = delete;
    TScope& operator=(const TScope&) = delete;

   private:
    std::unique_ptr<TFirstConnect>* m_previous;
  };

  // The connect made ahead for this thread's test to the peer, taken (so a second connect of
  // the test connects itself); null when none was made, or for another peer.
  static std::unique_ptr<TFirstConnect> Take(const platform::SocketAddress& peer);
  // The same for a connect made ahead to a host name and port.
  static std::unique_ptr<TFirstConnect> TakeNamed(const std::string& hostName, uint16_t port);
};

}  // namespace ov
