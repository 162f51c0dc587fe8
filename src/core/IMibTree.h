// The manager's view of the MIB tree: an object it builds with itself and destroys at its
// shutdown. The manager uses nothing else of it; the MIB parser fills it. Owned by the
// manager; thread-safety is the implementation's.
#pragma once

namespace ov {

class IMibTree {
 public:
  virtual ~IMibTree() = default;
};

}  // namespace ov
