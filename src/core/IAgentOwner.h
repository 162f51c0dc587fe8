// What an agent needs of the monitored object that owns it: the address its tests go to.
// The object record derives from it; the agent holds a reference to its owner.
// Thread-safe as far as the object's own lock makes it; the agent never changes its owner's
// data.
#pragma once

#include "foundation/TRefCounted.h"
#include "foundation/TString.h"

namespace ov {

class IAgentOwner : public TRefCounted {
 public:
  // The host name or dotted address the owner's agents test.
  virtual TString GetDestinationAddress() const = 0;
};

}  // namespace ov
