// Page utilities shared by every page module: escaping for HTML, URLs and scripts, the
// percentage bar, form-value checks and small text helpers (the days of a month come from
// foundation's DaysInMonth). Pure functions without state; safe to call from any thread.
#pragma once

#include <string_view>

#include "foundation/TString.h"

namespace ov {

// "&", "<", ">", '"' and "'" become "&amp;", "&lt;", "&gt;", "&quot;" and "&#39;"; every other
// byte is copied. Template variables apply it to every value they take in; pages call it
// only for outside values they embed in markup of their own (TTemplateVariable::FromMarkup).
TString HtmlEscape(std::string_view text);

// A value placed in a URL (a query parameter, a path segment): every byte except A-Z, a-z,
// 0-9, "-", "_", "." and "~" becomes "%" and two upper-case hexadecimal digits. The result
// holds no character that HTML escaping would change.
TString UrlEncodeValue(std::string_view text);

// A value placed inside a script string literal (either quote): letters, digits, the blank
// and harmless punctuation stay; every other ASCII byte becomes "\xNN", so quotes,
// backslashes, line ends and "</script>" cannot end the string or the script; the Unicode
// line separators U+2028/U+2029 become "\u2028"/"\u2029". The result holds no character that
// HTML escaping would change.
TString ScriptStringEscape(std::string_view text);

// Appends 20 table cells that show `percent` as a bar: cell i is dark when percent > 5 * i.
// The cells are not closed, as the templates around them expect.
void MakePercentBar(int percent, TString& html);

// Six pairs of hexadecimal digits (either case) separated by "-", after trimming blanks,
// tabs and line ends: "00-1a-2B-3c-4D-5e".
bool IsValidMacAddress(std::string_view text);

// False for null; true when every character is a decimal digit (also for the empty text).
bool IsAllDigits(const char* text);

// Appends the text before the first "\r\n" or, without one, before the first "\n"; the whole
// text when it has no line end.
void AppendFirstLine(std::string_view text, TString& out);

}  // namespace ov
