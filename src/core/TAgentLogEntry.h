// TAgentLogEntry: one entry of an agent's error log or status history (agent name, message,
// time, status). Immutable once made and shared by reference between an agent and its
// working copy, so it may be read from any thread.
#pragma once

#include <cstdint>

#include "foundation/TRefCounted.h"
#include "foundation/TString.h"

namespace ov {

class TAgentLogEntry : public TRefCounted {
 public:
  // Status values of the status history; error-log entries carry 0.
  static constexpr uint32_t kError = 0;
  static constexpr uint32_t kRecovered = 1;
  static constexpr uint32_t kEnteredAlarm = 2;

  TAgentLogEntry(const TString& agentName, const TString& message, uint32_t time,
                 uint32_t status)
      : m_agentName(agentName), m_message(message), m_time(time), m_status(status) {}

  const TString& GetAgentName() const { return m_agentName; }
  const TString& GetMessage() const { return m_message; }
  uint32_t GetTime() const { return m_time; }
  uint32_t GetStatus() const { return m_status; }

 private:
  const TString m_agentName;
  const TString m_message;
  const uint32_t m_time;
  const uint32_t m_status;
};

}  // namespace ov
