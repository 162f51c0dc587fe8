// TLanguageEntry: one language of the language file: its code (such as ENG) and its texts in
// file order. Owned by TLanguage; read-only once loaded.
#pragma once

#include <vector>

#include "foundation/TLanguageString.h"
#include "foundation/TString.h"

namespace ov {

struct TLanguageEntry {
  TString code;
  std::vector<TLanguageString> strings;
};

}  // namespace ov
