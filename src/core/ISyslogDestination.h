// The log fan-out's view of the syslog client: one UDP datagram per log line to the
// configured syslog host. Sends return whether the datagram went out and throw (TException)
// when no socket could be made; the fan-out ignores both. Called only inside the manager's log
// semaphore.
#pragma once

namespace ov {

class TDataFile;

class ISyslogDestination {
 public:
  virtual ~ISyslogDestination() = default;

  virtual bool SendSystemMessage(const char* text) = 0;
  // text: "object name - address - agent name : message".
  virtual bool SendAgentMessage(const char* text) = 0;

  // The destination's block of the settings file (entry SYSLOG_CLIENT); LoadSettings is
  // positioned at the block's entry. A destination without settings reads and writes nothing.
  virtual void LoadSettings(TDataFile& /*file*/) {}
  virtual void SaveSettings(TDataFile& /*file*/) const {}
};

}  // namespace ov
