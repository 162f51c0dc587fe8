// One host-name look-up on a worker thread of its own, so that the SSH2 client can wait for
// it together with its stop event and give up at any time: the worker signals the Done event
// when Error and Address are final. The record is shared by the waiter and the worker, so
// whichever lets go last frees it, and a worker whose waiter gave up finishes harmlessly.
// Thread-safe as described at each member.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/TThreadRegistry.h"
#include "platform/WakeEvent.h"

namespace ov {

class ResolveHostNameParams {
 public:
  // Raised when the Done event cannot be made.
  class CreateEventFailed : public std::exception {
   public:
    const char* what() const noexcept override { return "CreateEvent() failed"; }
  };

  // The look-up a worker runs: every IPv4 address of the name in network byte order, and the
  // resolver's code (0, or a getaddrinfo EAI_* code). Tests hand in one that blocks.
  using Lookup = std::function<int(const std::string& host, std::vector<uint32_t>& addresses)>;
  // The look-up through the platform's name-resolution door.
  static int SystemLookup(const std::string& host, std::vector<uint32_t>& addresses);

  // A record with an empty host name and the Done event not set.
  static std::shared_ptr<ResolveHostNameParams> Create();

  // Starts the worker for the record's host name and pick. The worker keeps its own reference
  // and, when a ticket of the manager's thread registry is given, holds it until it has let go
  // of everything, so the manager's stop waits for it. An empty ticket (the stop has begun)
  // or a thread that cannot start fails the look-up at once: Error is EAI_SYSTEM and Done is
  // set, and false is returned.
  static bool Start(const std::shared_ptr<ResolveHostNameParams>& record,
                    Lookup lookup = SystemLookup);
  static bool Start(const std::shared_ptr<ResolveHostNameParams>& record, Lookup lookup,
                    TThreadRegistry::TTicket ticket);

  // Set by the waiter before Start.
  std::string hostName;
  uint8_t pick = 0;  // chooses among several addresses: entry pick modulo their count

  // Set once Error and Address are final; a WaitSet may hold it.
  const platform::WakeEvent& Done() const { return m_done; }
  // Read after Done: 0, or the getaddrinfo code of the failed look-up.
  int Error() const { return m_finished.load(std::memory_order_acquire) ? m_error.load() : 0; }
  // Read after Done when Error is 0: the chosen IPv4 address in network byte order.
  uint32_t Address() const {
    return m_finished.load(std::memory_order_acquire) ? m_address.load() : 0;
  }

  ResolveHostNameParams(const ResolveHostNameParams&) = delete;
  ResolveHostNameParams& operator=(const ResolveHostNameParams&) = delete;

 private:
  ResolveHostNameParams() = default;
  // The worker's body: the look-up, then the result, then Done.
  void Run(const Lookup& lookup);
  void Finish(int error, uint32_t address);
  static bool Launch(const std::shared_ptr<ResolveHostNameParams>& record, Lookup lookup,
                     TThreadRegistry::TTicket ticket);

  platform::WakeEvent m_done;
  // Atomic so the waiter's reads pair with the worker's writes (the event is a system call).
  std::atomic<int> m_error{0};
  std::atomic<uint32_t> m_address{0};
  std::atomic<bool> m_finished{false};
};

}  // namespace ov
