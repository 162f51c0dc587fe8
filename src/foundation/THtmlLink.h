// THtmlLink: one link found on an HTML page (its href and title values). A plain value.
#pragma once

#include <cstdint>

#include "foundation/TString.h"

namespace ov {

struct THtmlLink {
  TString url;   // the href value
  TString text;  // the title value
  uint8_t flag = 0;
};

}  // namespace ov
