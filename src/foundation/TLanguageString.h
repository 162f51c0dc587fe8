// TLanguageString: one user-visible text of a language, with the name and id it was stored
// with. Numbers used by the code are positions in the language, not ids. A plain value.
#pragma once

#include <cstdint>

#include "foundation/TString.h"

namespace ov {

struct TLanguageString {
  std::uint32_t id = 0;
  TString name;
  TString text;
};

}  // namespace ov
