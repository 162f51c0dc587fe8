// ReadinessLoop: waits for many sockets at once on one thread of its own (epoll), so that a
// caller waiting for a slow or silent peer holds no thread of its own meanwhile: a connect in
// progress, or a socket that should turn readable (a server's first answer), each with its
// time-out; and look-ups of host names, answered on the resolver's few threads. When a wait ends, its completion runs on the loop's thread; it should be short
// (hand the socket on to a worker) and may start further waits. Once the loop stops, or the
// cancel source given to Start is cancelled, every wait ends at once with ECANCELED, and
// every later one too. Thread-safe; the sockets waited on must outlive their waits.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/Error.h"
#include "platform/Resolver.h"
#include "platform/Socket.h"
#include "platform/SocketAddress.h"
#include "platform/WakeEvent.h"

namespace ov::platform {

class CancelSource;
class TcpStream;
class Thread;

class ReadinessLoop {
 public:
  // The outcome of a wait: no error; ETIMEDOUT; ECANCELED; for a connect, the connect's own
  // error ("connect 10.0.0.1:25: Connection refused"), as TcpStream::Connect reports it.
  using Done = std::function<void(const Error&)>;

  ReadinessLoop();
  // Stop.
  ~ReadinessLoop();
  ReadinessLoop(const ReadinessLoop&) = delete;
  ReadinessLoop& operator=(const ReadinessLoop&) = delete;

  // Makes the epoll set and starts the thread. `stop` (may be null; must outlive the loop):
  // its cancellation ends every wait as Stop does. A second Start is a no error.
  Error Start(const CancelSource* stop = nullptr);
  // Ends every wait with ECANCELED (their completions run before it returns) and the thread.
  void Stop();

  // Connects the stream to the peer within the time-out without blocking: done when the
  // handshake ended, failed or the time-out passed. A connect that completes at once (or
  // fails at once) calls done on the calling thread before returning.
  void Connect(TcpStream& stream, const SocketAddress& peer, std::chrono::milliseconds timeout,
               Done done);
  // Waits until the socket is ready (readable: data, the peer's close or an error) or the
  // time-out passes.
  void Wait(const Socket& socket, Socket::Ready ready, std::chrono::milliseconds timeout,
            Done done);
  // The same for a descriptor a library owns (net-snmp's session socket, say).
  void Wait(int descriptor, Socket::Ready ready, std::chrono::milliseconds timeout, Done done);

  // One process-wide loop, started with its first use and never stopped, for waits that
  // belong to no owner's loop (a library's socket between two steps of a test). It has no
  // cancel source: its waits should be short, their owner looking at its stop after each.
  static ReadinessLoop& Shared();

  // Resolves the host (platform::ResolveInBackground: no thread of the caller's waits) and
  // gives the outcome on the loop's thread: every address with the port, or the resolver's
  // error; ETIMEDOUT once the time-out has passed (milliseconds::max(): the resolver's own
  // time); ECANCELED on a stop, as every wait.
  using Resolved = std::function<void(const Error&, const std::vector<SocketAddress>&)>;
  void Resolve(const std::string& host, uint16_t port, AddressFamily family,
               std::chrono::milliseconds timeout, Resolved done);

  // Runs `done` on the loop's thread soon, with no error (ECANCELED when a stop ends it
  // first). False when the loop takes nothing now (not started, stopped or cancelled):
  // `done` is then not called.
  bool Post(Done done);

  // Waits in progress (for diagnostics and tests).
  std::size_t GetWaitingCount() const;

 private:
  using TClock = std::chrono::steady_clock;
  using TDeadlines = std::multimap<TClock::time_point, uint64_t>;
  struct TEntry {
    int fd = -1;  // none for a look-up
    TcpStream* stream = nullptr;  // a connect's stream; null for a plain wait
    SocketAddress peer;
    std::chrono::steady_clock::time_point deadline;
    Done done;
    Resolved resolved;  // a look-up's completion, in place of done
    std::vector<SocketAddress> addresses;  // a look-up's answer
    TDeadlines::iterator deadlineAt;  // its row in m_deadlines while it waits
  };
  // The answers of look-ups, posted from the resolver's threads. Shared with them, so that
  // an answer that comes after the loop has gone finds it closed.
  struct TPosted {
    std::mutex mutex;
    bool closed = false;
    WakeEvent* wake = nullptr;  // the loop's, while not closed
    std::vector<std::tuple<uint64_t, Error, std::vector<SocketAddress>>> answers;
  };

  // Adds the entry to the set (a look-up only to the deadlines); its id, or 0 (and its
  // completion called with the error) when it cannot be.
  uint64_t Add(TEntry entry, uint32_t events);
  // Ends the entry: out of the set, its completion called with the outcome (a connect's
  // finished). REQUIRES: m_mutex not held.
  void Finish(TEntry entry, const Error& outcome);
  void Run();
  // Takes every entry out for a stop; REQUIRES: m_mutex held.
  std::unordered_map<uint64_t, TEntry> TakeAll();
  // Takes one entry out of the set and the maps. REQUIRES: m_mutex held.
  TEntry TakeOut(std::unordered_map<uint64_t, TEntry>::iterator found);

  mutable std::mutex m_mutex;
  int m_epoll = -1;
  WakeEvent m_wake;
  const CancelSource* m_stop = nullptr;
  std::unique_ptr<Thread> m_thread;
  bool m_stopped = false;
  uint64_t m_nextId = 2;  // 0: the wake event, 1: the cancel source
  std::unordered_map<uint64_t, TEntry> m_entries;
  TDeadlines m_deadlines;
  TClock::time_point m_sleepUntil = TClock::time_point::max();
  std::shared_ptr<TPosted> m_posted;
};

}  // namespace ov::platform
