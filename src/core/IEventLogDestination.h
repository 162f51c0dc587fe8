// The log fan-out's view of the event-log destination: registers the program as an event
// source and writes each system message as an information event and each agent message as an
// error event. Every operation throws (TException with the reason) on failure; the fan-out
// swallows these. Called only inside the manager's log semaphore or during start-up.
#pragma once

namespace ov {

class IEventLogDestination {
 public:
  virtual ~IEventLogDestination() = default;

  virtual void RegisterEventSource() = 0;
  virtual void ReportSystemMessage(const char* text) = 0;
  // objectText: "name (address)".
  virtual void ReportAgentMessage(const char* objectText, const char* agentName,
                                  const char* text) = 0;
};

}  // namespace ov
