// The manager's view of the XML command port: the listening socket with its serving thread
// through which other servers ask for this server's objects. Built with the manager, opened
// and closed to follow its switch, closed at shutdown. Owned by the manager; called from the
// manager's start, shutdown and the settings page one at a time.
#pragma once

#include <cstdint>

#include "foundation/TString.h"

namespace ov {

class IXmlCommandPort {
 public:
  virtual ~IXmlCommandPort() = default;

  // Creates the TCP socket and binds it to the port on all local addresses; false on failure
  // (the socket is then closed and GetErrorText tells why).
  virtual bool Create(uint32_t port) = 0;
  // Listens (backlog 5) and starts the serving thread; false on failure.
  virtual bool Listen() = 0;
  // Sets the stop event, waits at most 10000 ms for the serving thread, closes the socket.
  // The serving thread holds a ticket of TTavrixCore::RegisterThread while it runs, so a
  // thread that outlasts the 10000 ms is still waited for before the manager goes. False when
  // the thread did not end in time (the socket then closes when it ends).
  virtual bool Close() = 0;
  virtual bool IsOpen() const = 0;
  // The error text of the last failure, naming the failing call.
  virtual TString GetErrorText() const = 0;
};

}  // namespace ov
