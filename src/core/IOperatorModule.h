// The manager's view of the page module that serves the operator and group pages. The manager creates it with a
// pointer to itself, hands it to the web server and deletes it at shutdown; the web server
// calls it from its connection threads.
#pragma once

namespace ov {

class IOperatorModule {
 public:
  virtual ~IOperatorModule() = default;
};

}  // namespace ov
