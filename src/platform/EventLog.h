// Records in the system's event log (in place of the Windows event log's ReportEvent):
// written to syslog, facility daemon, under the given source name. Thread-safe.
#pragma once

#include <string_view>

namespace ov::platform {

// The values are those of the Windows event types the callers pass.
enum class EventType { kError = 1, kWarning = 2, kInformation = 4 };

void WriteEventLog(std::string_view source, EventType type, std::string_view text);

}  // namespace ov::platform
