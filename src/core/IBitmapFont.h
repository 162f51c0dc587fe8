// The manager's view of the chart renderer's bitmap font: built with the manager and loaded
// once at start-up. Owned by the manager; loaded before any thread runs, read-only afterwards.
#pragma once

#include "foundation/TString.h"

namespace ov {

class IBitmapFont {
 public:
  virtual ~IBitmapFont() = default;

  // Reads the font file; throws a std::exception on a missing or unreadable file.
  virtual void Load(const TString& fileName) = 0;
};

}  // namespace ov
