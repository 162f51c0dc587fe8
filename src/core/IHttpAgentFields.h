// What the core reads of an HTTP agent besides the agent base: its configured page and the
// text the fetched page must contain. Implemented by the HTTP agent class next to the agent
// base; read under the agent's lock.
#pragma once

#include "foundation/TString.h"

namespace ov {

class IHttpAgentFields {
 public:
  virtual TString GetPage() const = 0;
  virtual TString GetSearchString() const = 0;

 protected:
  ~IHttpAgentFields() = default;
};

}  // namespace ov
