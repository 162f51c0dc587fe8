// The running connection threads of the web server, at most a fixed number at once. At the
// cap, the connection that has waited longest for its client is closed to admit a new one,
// so idle keep-alive connections can never lock operators out. Thread-safe.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>

#include "platform/TcpStream.h"
#include "platform/Thread.h"

namespace ov {

class THttpThreadList {
 public:
  // One connection thread's record, shared by the thread and the list.
  class TSlot {
   public:
    // Marks the thread as waiting for its client (true) or busy with a request (false).
    void SetWaiting(bool waiting) { m_waiting.store(waiting); }
    // Records activity on the connection (it becomes the youngest).
    void Touch();
    // The connection's socket, owned by the slot; the list shuts it down to wake the thread.
    platform::TcpStream& Stream() { return m_stream; }

   private:
    friend class THttpThreadList;
    TSlot(THttpThreadList& list, platform::TcpStream&& stream)
        : m_list(list), m_stream(std::move(stream)) {}

    THttpThreadList& m_list;
    platform::TcpStream m_stream;
    std::unique_ptr<platform::Thread> m_thread;
    std::atomic<bool> m_waiting{true};
    std::atomic<uint64_t> m_activity{0};
    bool m_evicted = false;   // guarded by the list's mutex
    bool m_finished = false;  // guarded by the list's mutex; the socket is closed then
  };

  using TBody = std::function<void(TSlot&)>;

  // Page methods run on connection threads; give them room beyond the platform minimum.
  static constexpr size_t kStackSize = 1024 * 1024;
  // How long the admission of a connection waits for an evicted one to end.
  static constexpr std::chrono::milliseconds kEvictWait{2000};

  explicit THttpThreadList(size_t maxThreads);
  ~THttpThreadList();  // REQUIRES: WaitAll has been called when threads were started
  THttpThreadList(const THttpThreadList&) = delete;
  THttpThreadList& operator=(const THttpThreadList&) = delete;

  // Starts a connection thread that runs `body` and then closes `stream` (the list owns the
  // stream from then on). False, with the stream left to the caller, when the list is not
  // accepting, when every connection is busy with a request at the cap, or when no thread
  // can be made.
  bool Add(platform::TcpStream& stream, TBody body);

  // From now on Add fails (and an Add waiting for an evicted connection gives up).
  void StopAccepting();
  // Stops accepting, wakes every connection thread by shutting down its socket and waits
  // for all of them to end.
  void WaitAll();
  // Accepts again after WaitAll (a server that is started again).
  void Reopen();

  // Connection threads running now.
  size_t GetCount() const;

 private:
  size_t ActiveLocked() const;
  void ReapLocked(std::list<std::shared_ptr<TSlot>>* finished);
  void Run(TSlot* slot, const TBody& body);

  const size_t m_maxThreads;
  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  std::list<std::shared_ptr<TSlot>> m_slots;  // oldest first
  bool m_accepting = true;
  std::atomic<uint64_t> m_activityCounter{0};
};

}  // namespace ov
