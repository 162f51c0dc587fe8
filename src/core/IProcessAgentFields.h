// What the core reads of a process agent besides the agent base: its Windows and Unix process
// names. Implemented by the process agent class next to the agent base; read under the
// agent's lock.
#pragma once

#include "foundation/TString.h"

namespace ov {

class IProcessAgentFields {
 public:
  virtual TString GetWindowsProcessName() const = 0;
  virtual TString GetUnixProcessName() const = 0;

 protected:
  ~IProcessAgentFields() = default;
};

}  // namespace ov
