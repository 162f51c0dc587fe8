// The one place where text is made safe for the markup, URL, script, XML or shell command it is
// placed in, and where the system log's text codec (UTF-8 with Windows-1252 bytes) lives.
// Each function states exactly which bytes it changes: pages, the XML port, notifications and
// the system log depend on those bytes. Pure functions without state; thread-safe; every
// input may be hostile.
#pragma once

#include <string>
#include <string_view>

#include "foundation/TString.h"

namespace ov {

// --- HTML ------------------------------------------------------------------------------------

// "&", "<", ">", '"' and "'" become "&amp;", "&lt;", "&gt;", "&quot;" and "&#39;"; every other
// byte is copied. The one HTML escape of the system, for text and attribute values alike:
// values placed in markup pass it once (template variables apply it as a value enters them).
TString HtmlEscape(std::string_view text);
// The same, appended to `out` (whose room a caller may keep from one value to the next).
// Returns whether the text holds a zero byte (copied like any other).
bool HtmlEscapeAppend(std::string_view text, std::string& out);

// The text HTML-escaped (& < > " ') with every line break ("\r\n" or "\n") turned into <br>;
// a lone CR is no line break and stays.
TString HtmlEscapeLines(std::string_view text);

// --- XML -------------------------------------------------------------------------------------

// A text made safe as the content of an XML element for the XML command port, whose peer
// parses what it gets: "&", "<" and ">" escaped, every other byte copied.
TString XmlEscape(const TString& text);

// The inverse of XmlEscape for what the XML command port answers: "&lt;", "&gt;" and "&amp;"
// decoded in one left-to-right pass (so "&amp;lt;" gives "&lt;"); anything else copied.
TString XmlUnescape(std::string_view text);

// The text as element content of the system log file: markup characters ("&", "<", ">", '"')
// as entities, valid UTF-8 unchanged, every other byte read as Windows-1252 and written as a
// character reference, control bytes other than tab, CR and LF dropped.
TString EscapeLogText(std::string_view text);

// The inverse for reading the log back: entities and character references decoded; bytes that
// are not valid UTF-8 read as Windows-1252. The result is always valid UTF-8.
TString DecodeLogText(std::string_view text);

// --- URLs ------------------------------------------------------------------------------------

// A value placed in a URL (a query parameter, a path segment): every byte except A-Z, a-z,
// 0-9, "-", "_", "." and "~" becomes "%" and two upper-case hexadecimal digits. The result
// holds no character that HTML escaping would change.
TString UrlEncodeValue(std::string_view text);

// Percent-encodes ";/?:@&=+$," "<>#%"" "{}|\^[]`", the control characters 0x00-0x1F, 0x7F and
// the space as "%XX" (upper-case hex; a space is %20, never '+'); every other byte, 0x80 and
// up included, is copied. For values that notifications place into an operator's URL.
TString UrlEncodeReserved(const TString& text);

// The path part of a URL sent to a server: bytes up to the space, from 0x7F up and
// '#', '%', '"', '<', '>', '\', '^', '`', '{', '|', '}' become "%XX" (upper-case hex), so a
// path cannot carry a second request line or a header; every other byte is copied.
std::string UrlEncodePath(std::string_view path);

// "%" followed by two hexadecimal digits becomes that byte, "+" becomes a blank; every other
// character (a "%" without two digits behind it included) is copied unchanged.
TString UrlDecode(std::string_view text);

// --- Scripts and shells ----------------------------------------------------------------------

// A value placed inside a script string literal (either quote): letters, digits, the blank
// and harmless punctuation stay; every other ASCII byte becomes "\xNN", so quotes,
// backslashes, line ends and "</script>" cannot end the string or the script; the Unicode
// line separators U+2028/U+2029 become "\u2028"/"\u2029". The result holds no character that
// HTML escaping would change.
TString ScriptStringEscape(std::string_view text);

// The text as one single-quoted word of a POSIX shell: 'text', each ' inside written as '\''.
TString QuoteForShell(const TString& text);

// --- UTF-8 -----------------------------------------------------------------------------------

// The first `length` bytes of text, without a UTF-8 sequence cut in two at the end (a
// database refuses a half character in a text column): a sequence that goes past the cut is
// dropped whole. Bytes that are not UTF-8 are cut where they stand.
std::string CutUtf8(std::string_view text, size_t length);

}  // namespace ov
