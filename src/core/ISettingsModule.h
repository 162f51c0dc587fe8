// The manager's view of the page module that serves the program settings, action lists, dependency trees, task lists, administration switches and debug page. The manager creates it with a
// pointer to itself, hands it to the web server and deletes it at shutdown; the web server
// calls it from its connection threads.
#pragma once

namespace ov {

class ISettingsModule {
 public:
  virtual ~ISettingsModule() = default;
};

}  // namespace ov
