// Keeps count of the threads that end on their own (test, dependency, report, auto-scan and
// refresh threads), so that the manager's shutdown can wait until none of them can still
// call into it. Owned by the manager; thread-safe.
//
// A thread takes a ticket before it is started and holds it until it no longer touches the
// manager: a thread object that deletes itself keeps the ticket as its first member, so the
// ticket goes last, after everything the object releases in its destructor.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace ov {

class TThreadRegistry {
 public:
  // Proof that a thread is registered; releasing it (destruction, move-assignment) ends the
  // registration. Move-only. An empty ticket registers nothing.
  class TTicket {
   public:
    TTicket() = default;
    TTicket(TTicket&& other) noexcept;
    TTicket& operator=(TTicket&& other) noexcept;
    TTicket(const TTicket&) = delete;
    TTicket& operator=(const TTicket&) = delete;
    ~TTicket() { Release(); }

    explicit operator bool() const { return m_registry != nullptr; }
    void Release();

   private:
    friend class TThreadRegistry;
    explicit TTicket(TThreadRegistry* registry) : m_registry(registry) {}
    TThreadRegistry* m_registry = nullptr;
  };

  TThreadRegistry() = default;
  TThreadRegistry(const TThreadRegistry&) = delete;
  TThreadRegistry& operator=(const TThreadRegistry&) = delete;
  // REQUIRES: no ticket is outstanding.
  ~TThreadRegistry() = default;

  // A ticket for a thread about to start; an empty ticket once Close was called, and the
  // caller then does not start the thread.
  TTicket Enter();
  // Refuses every later Enter.
  void Close();
  // True once no ticket is outstanding; false when the time-out passed first.
  bool WaitUntilEmpty(std::chrono::milliseconds timeout);
  int GetCount() const;

 private:
  void Leave();

  mutable std::mutex m_mutex;
  std::condition_variable m_left;
  int m_count = 0;
  bool m_closed = false;
};

}  // namespace ov
