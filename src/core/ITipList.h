// The manager's view of the tips of the day: built and filled with the built-in tips by the
// manager's construction, then only read. Owned by the manager; GetRandomTip is called from
// many connection threads at once.
#pragma once

#include "foundation/TString.h"

namespace ov {

// One tip: its title, its text (HTML of the program's own) and its link (HTML of an a
// element and a few words, or empty).
struct TTip {
  TString title;
  TString text;
  TString link;
};

class ITipList {
 public:
  virtual ~ITipList() = default;

  // Fills the list with the built-in tip texts.
  virtual void LoadTips() = 0;
  // A tip picked at random, the same one within a second; false when the list is empty.
  virtual bool GetRandomTip(TTip& /*tip*/) const { return false; }
};

}  // namespace ov
