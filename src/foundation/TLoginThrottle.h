// TLoginThrottle: what a server port remembers of failed logins per client address - the
// back-off that slows password guessing across connections, the folding of repeated failures
// into one log line - and the cap on password checks that run at once. One instance per port
// that takes passwords (the web server's router, the XML command port); thread-safe
// (connection threads call it concurrently).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/Clock.h"

namespace ov {

class TLoginThrottle {
 public:
  // Failed logins from one address that are checked at once; each further attempt waits.
  static constexpr int kFreeFailures = 5;
  static constexpr std::chrono::milliseconds kFirstDelay{1000};
  static constexpr std::chrono::milliseconds kMaxDelay{30000};
  // An address that fails no login for this long starts afresh.
  static constexpr std::chrono::minutes kQuietReset{15};
  // Failures within this window after a logged one are only counted.
  static constexpr std::chrono::seconds kLogWindow{60};

  // `maxChecks`: password checks allowed at once (0: one per core).
  explicit TLoginThrottle(const platform::Clock& clock, unsigned maxChecks = 0);
  TLoginThrottle(const TLoginThrottle&) = delete;
  TLoginThrottle& operator=(const TLoginThrottle&) = delete;

  // How long the next attempt from the address waits before it is checked: nothing for the
  // first kFreeFailures failures, then kFirstDelay doubling with every further failure, up
  // to kMaxDelay.
  std::chrono::milliseconds GetDelay(const std::string& address);
  // For a port that cannot hold an attempt back: how much of that delay, counted from the
  // address's last failure, is still to run (0: the next attempt may be checked now).
  std::chrono::milliseconds GetDelayLeft(const std::string& address);

  // What a failure asks the log for.
  struct TFailureLog {
    bool logThis = false;  // log the failure's own line
    int folded = 0;        // failures of the window before, not logged one by one
  };
  TFailureLog RecordFailure(const std::string& address);
  // A success forgets the address's failures; returns the failures still to be reported.
  int RecordSuccess(const std::string& address);

  // Holds one of the password-check places while it lives.
  class TCheckPlace {
   public:
    explicit TCheckPlace(TLoginThrottle& throttle);
    ~TCheckPlace();
    TCheckPlace(const TCheckPlace&) = delete;
    TCheckPlace& operator=(const TCheckPlace&) = delete;

   private:
    TLoginThrottle& m_throttle;
  };
  unsigned GetMaxChecks() const { return m_maxChecks; }

 private:
  struct TAddressState {
    int failures = 0;
    platform::Clock::SteadyTime lastFailure{};
    platform::Clock::SteadyTime windowStart{};
    bool windowOpen = false;
    int folded = 0;
  };
  // Drops addresses quiet for kQuietReset, so that many addresses cannot grow the table
  // without end. REQUIRES: m_mutex held.
  void PruneLocked(platform::Clock::SteadyTime now);

  const platform::Clock& m_clock;
  const unsigned m_maxChecks;
  std::mutex m_mutex;
  std::unordered_map<std::string, TAddressState> m_addresses;  // guarded by m_mutex
  std::condition_variable m_checkFreed;
  unsigned m_checksRunning = 0;  // guarded by m_mutex
};

}  // namespace ov
