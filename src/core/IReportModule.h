// The manager's view of the page module that serves the report pages. The manager creates it with a
// pointer to itself, hands it to the web server and deletes it at shutdown; the web server
// calls it from its connection threads.
#pragma once

namespace ov {

class IReportModule {
 public:
  virtual ~IReportModule() = default;
};

}  // namespace ov
