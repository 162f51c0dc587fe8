// Status reports to the service manager (in place of SetServiceStatus): the sd_notify
// datagram protocol of systemd, sent to the socket named by NOTIFY_SOCKET. Thread-safe.
#pragma once

#include <string_view>

#include "platform/Error.h"

namespace ov::platform {

// Sends `state` ("READY=1", "STOPPING=1\nEXTEND_TIMEOUT_USEC=65000000", ...) as one datagram.
// Without NOTIFY_SOCKET (not started by systemd) nothing is sent and no error is returned;
// *sent tells whether a datagram went out. Socket paths beginning with '@' are abstract.
Error NotifyServiceManager(std::string_view state, bool* sent = nullptr);

}  // namespace ov::platform
