// The manager's view of the syslog server thread (received syslog datagrams). The manager
// creates it suspended when the syslog server is switched on, sets its port and time-to-live,
// starts it, and ends it by setting its stop event and joining it before deleting it.
// SetPort/SetTimeToLive may be called while it runs; the implementation makes them safe.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/TPtrArray.h"
#include "foundation/TString.h"
#include "platform/Thread.h"

namespace ov {

class ISyslogServer : public platform::Thread {
 public:
  // One received message as the command interface's "dump-syslog" shows it.
  struct TMessage {
    TString facilityText;
    TString priorityText;
    TString text;
    int64_t receiveTime = 0;  // seconds since 1970
    TString host;
    uint32_t port = 0;
    uint32_t priority = 0;
    uint32_t facility = 0;
  };

  using platform::Thread::Thread;

  virtual uint32_t GetPort() const = 0;
  // UDP port to listen on (default 514).
  virtual void SetPort(uint32_t port) = 0;
  // Received messages older than this many seconds are dropped from the list (default 600).
  virtual void SetTimeToLive(uint32_t seconds) = 0;
  // Sets the stop event; the thread then ends by itself and the caller joins it.
  virtual void SignalStop() = 0;
  // Copies at most `maximum` received messages (0: all); false when the server's lock is not
  // obtained within 9000 ms.
  virtual bool ReadMessages(TPtrArray<std::shared_ptr<const TMessage>>& messages,
                            int maximum) = 0;
  // Moves every message of the sender whose facility name and severity name are both among
  // the blank-separated words of the selection (whole words, compared exactly) out of the
  // list into `messages`, oldest first. True when any were moved; false when none matched or
  // the server's lock is not obtained within 9000 ms.
  virtual bool TakeMessages(const TString& selection, const TString& sender,
                            TPtrArray<std::shared_ptr<const TMessage>>& messages) = 0;
};

}  // namespace ov
