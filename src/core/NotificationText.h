// How a configured notification command's parameter text becomes an argument vector (the
// values placed into it are made safe by foundation/Escaping.h). Stateless and thread-safe;
// every input may be hostile.
#pragma once

#include "foundation/TPtrArray.h"
#include "foundation/TString.h"

namespace ov {

// Splits a command's parameter text into arguments at blanks (space, tab, CR, LF); single or
// double quotes group words, also an empty pair, and are removed; an unclosed quote runs to the
// end. No other character has a meaning. Appends to arguments.
void SplitCommandArguments(const TString& text, TPtrArray<TString>& arguments);

}  // namespace ov
