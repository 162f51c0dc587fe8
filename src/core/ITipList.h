// The manager's view of the tips of the day: built and filled with the built-in tips by the
// manager's construction. Owned by the manager.
#pragma once

namespace ov {

class ITipList {
 public:
  virtual ~ITipList() = default;

  // Fills the list with the built-in tip texts.
  virtual void LoadTips() = 0;
};

}  // namespace ov
