// Text helpers of the alarm notifications: how a value is made safe for a URL, a shell command
// line or an HTML body, and how a configured command's parameters become an argument vector.
// Stateless and thread-safe; every input may be hostile.
#pragma once

#include "foundation/TPtrArray.h"
#include "foundation/TString.h"

namespace ov {

// Percent-encodes ";/?:@&=+$," "<>#%"" "{}|\^[]`", the control characters 0x00-0x1F, 0x7F and
// the space as "%XX" (upper-case hex; a space is %20, never '+'); every other byte, 0x80 and
// up included, is copied.
TString UrlEncode(const TString& text);

// The text as one single-quoted word of a POSIX shell: 'text', each ' inside written as '\''.
TString QuoteForShell(const TString& text);

// The text HTML-escaped (& < > " ') with every line break ("\r\n" or "\n") turned into <br>.
TString EscapeHtmlValue(const TString& text);

// Splits a command's parameter text into arguments at blanks (space, tab, CR, LF); single or
// double quotes group words, also an empty pair, and are removed; an unclosed quote runs to the
// end. No other character has a meaning. Appends to arguments.
void SplitCommandArguments(const TString& text, TPtrArray<TString>& arguments);

}  // namespace ov
