// The manager's view of the page module that serves the user's own pages. The manager creates it with a
// pointer to itself, hands it to the web server and deletes it at shutdown; the web server
// calls it from its connection threads.
#pragma once

namespace ov {

class IUserModule {
 public:
  virtual ~IUserModule() = default;
};

}  // namespace ov
