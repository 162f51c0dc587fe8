#include "platform/EventLog.h"

#include <syslog.h>

#include <mutex>
#include <string>

namespace ov::platform {

void WriteEventLog(std::string_view source, EventType type, std::string_view text) {
  static std::mutex mutex;
  static std::string ident;  // openlog keeps the pointer, so the text must outlive the calls
  int priority = LOG_INFO;
  if (type == EventType::kError) {
    priority = LOG_ERR;
  } else if (type == EventType::kWarning) {
    priority = LOG_WARNING;
  }
  std::lock_guard lock(mutex);
  if (ident != source) {
    ident = source;
    openlog(ident.c_str(), LOG_PID | LOG_NDELAY, LOG_DAEMON);
  }
  syslog(LOG_DAEMON | priority, "%.*s", static_cast<int>(text.size()), text.data());
}

}  // namespace ov::platform
