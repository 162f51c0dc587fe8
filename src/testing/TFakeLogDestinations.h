// TFakeLogDestinations: stands in for the event log, the ODBC log table and the syslog client
// at once, recording every call in one list (so tests see the order across destinations) and
// throwing on request. Thread-safe.
#pragma once

#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/IEventLogDestination.h"
#include "core/IOdbcLogDestination.h"
#include "core/ISyslogDestination.h"
#include "foundation/TException.h"

namespace ov {

class TFakeLogDestinations final : public IEventLogDestination,
                                   public IOdbcLogDestination,
                                   public ISyslogDestination {
 public:
  // Which calls throw: a TException carrying "failure text", or (plain) a std::runtime_error.
  bool eventLogThrows = false;
  bool odbcThrows = false;
  bool syslogThrows = false;
  bool throwPlain = false;

  void RegisterEventSource() override {
    Record("event:register");
    MaybeThrow(eventLogThrows);
  }
  void ReportSystemMessage(const char* text) override {
    Record(std::string("event:system:") + text);
    MaybeThrow(eventLogThrows);
  }
  void ReportAgentMessage(const char* objectText, const char* agentName,
                          const char* text) override {
    Record(std::string("event:agent:") + objectText + "|" + agentName + "|" + text);
    MaybeThrow(eventLogThrows);
  }
  void CreateLogDatabase() override {
    Record("odbc:create");
    MaybeThrow(odbcThrows);
  }
  void InsertLogLine(const char* time, const char* object, const char* agent,
                     const char* message) override {
    Record(std::string("odbc:") + time + "|" + object + "|" + agent + "|" + message);
    MaybeThrow(odbcThrows);
  }
  bool SendSystemMessage(const char* text) override {
    Record(std::string("syslog:system:") + text);
    MaybeThrow(syslogThrows);
    return true;
  }
  bool SendAgentMessage(const char* text) override {
    Record(std::string("syslog:agent:") + text);
    MaybeThrow(syslogThrows);
    return true;
  }

  std::vector<std::string> Calls() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.clear();
  }

 private:
  void Record(std::string call) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.push_back(std::move(call));
  }
  void MaybeThrow(bool doThrow) const {
    if (!doThrow) return;
    if (throwPlain) throw std::runtime_error("plain failure");
    throw TException("failure text", "TFakeLogDestinations", __LINE__);
  }

  mutable std::mutex m_mutex;
  std::vector<std::string> m_calls;
};

}  // namespace ov
