// TTavrixSyslogServer: the thread that receives the syslog datagrams devices send to this
// server, decodes their priority into facility and severity and keeps every message for a
// set lifetime (and at most a set number of them) in one list. The syslog agent takes its
// host's messages out; the command interface reads them. Made suspended by the manager, which
// sets the port and lifetime, starts it and ends it with SignalStop and a join. All list
// access holds one guard; the port and lifetime may be set while it runs.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "core/ISyslogServer.h"
#include "foundation/TPtrArray.h"
#include "foundation/TString.h"
#include "foundation/TTimedMutex.h"
#include "platform/Clock.h"
#include "platform/Event.h"
#include "platform/WakeEvent.h"

namespace ov {

class TTavrixSyslogServer : public ISyslogServer {
 public:
  // A facility or severity: its name and code (the facility's number times 8).
  struct TTableEntry {
    const char* name;
    uint32_t code;
  };
  // Searched in this order; the first entry with a code names it.
  static const std::vector<TTableEntry>& GetSyslogPriorityTable();
  static const std::vector<TTableEntry>& GetSyslogFacilityTable();
  static constexpr const char* kUnknownFacility = "Unrecoginized facility code";
  static constexpr const char* kUnknownPriority = "Unrecoginized priority code";

  static constexpr std::chrono::milliseconds kGuardWait{9000};
  static constexpr int kReceiveSize = 65535;
  // Datagrams read in one pass before the lifetime is applied.
  static constexpr int kMaxPerPass = 1000;
  // How long a pass waits for a datagram before it purges anyway.
  static constexpr std::chrono::milliseconds kPassWait{1000};

  using TLogFunction = std::function<void(const TString&)>;

  // `log` takes the server's system messages; `maxMessages` bounds the list (at least 1).
  TTavrixSyslogServer(TLogFunction log, const platform::Clock& clock, int64_t maxMessages);
  ~TTavrixSyslogServer() override;

  uint32_t GetPort() const override { return m_port.load(); }
  void SetPort(uint32_t port) override { m_port.store(port); }
  void SetTimeToLive(uint32_t seconds) override { m_timeToLive.store(seconds); }
  uint32_t GetTimeToLive() const { return m_timeToLive.load(); }
  void SignalStop() override { m_stop.Set(); }
  bool ReadMessages(TPtrArray<std::shared_ptr<const TMessage>>& messages, int maximum) override;
  bool TakeMessages(const TString& selection, const TString& sender,
                    TPtrArray<std::shared_ptr<const TMessage>>& messages) override;

  // One datagram's text (up to its first zero byte) as a message received at `now`: the
  // first word the priority, the other words the text, each followed by one blank. The
  // sender's port in host byte order.
  static TMessage ParseMessage(std::string_view text, uint16_t senderPort, const TString& sender,
                               int64_t now);
  // Parses and appends a datagram, dropping the oldest beyond the bound (counted for the
  // pass's log line).
  void AddMessage(std::string_view text, uint16_t senderPort, const TString& sender);
  // Drops every message older than the lifetime (one exactly that old stays); nothing when
  // the guard is not had within 9000 ms.
  void PurgeMessages();
  int GetMessageCount() const;

  // Once the thread has tried to bind: true when that is done within the time-out. The
  // local port it got (0 when the bind failed).
  bool WaitUntilBound(std::chrono::milliseconds timeout);
  uint16_t GetBoundPort() const { return m_boundPort.load(); }
  // Writes the count of messages the bound dropped since the last call to the log, once;
  // the thread calls it after each pass.
  void ReportDropped();
  // How long readers, the take-out and the purge wait for the guard (9000 ms).
  void SetGuardWait(std::chrono::milliseconds wait) { m_guardWait.store(wait); }

  // REQUIRES: a test only; holds the guard until released, as a busy reader would.
  std::unique_lock<TTimedMutex> HoldGuardForTest() {
    return std::unique_lock<TTimedMutex>(m_guard);
  }

 protected:
  void Run() override;

 private:
  int64_t Now() const;

  TLogFunction m_log;
  const platform::Clock& m_clock;
  const std::size_t m_maxMessages;
  std::atomic<uint32_t> m_port{514};
  std::atomic<uint32_t> m_timeToLive{600};
  platform::WakeEvent m_stop;
  platform::Event m_bound{platform::Event::Mode::kManualReset};
  std::atomic<uint16_t> m_boundPort{0};
  std::atomic<std::chrono::milliseconds> m_guardWait{kGuardWait};

  mutable TTimedMutex m_guard;                              // m_messages, m_dropped
  std::vector<std::shared_ptr<const TMessage>> m_messages;  // oldest first
  int64_t m_dropped = 0;
};

}  // namespace ov
