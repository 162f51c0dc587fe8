// Text functions of the web-facing parts: the content type of a file extension, the links of
// an HTML page and two content tests for the HTTP agent, and the parser of HTTP dates for
// conditional requests. Stateless and thread-safe; every input may be hostile.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string_view>

#include "foundation/THtmlLink.h"
#include "foundation/TPtrArray.h"
#include "foundation/TString.h"

namespace ov {

// The content type of an extension given with its dot, compared ignoring case; "text/html"
// for an unknown one and "application/unknown" for the empty text.
TString GetMimeType(const char* extension);
void GetMimeType(const char* extension, TString* type);

// Appends the links of the page: the href and title of every tag starting with 'a', keeping
// only links that lead to another page (no "#..." anchors, "mailto:", "javascript", '@' or "/").
void ExtractHtmlLinks(const TString& html, TPtrArray<THtmlLink>* links);

// 0 when every keyword occurs in the text ignoring case (also for a null or empty list); 32 as
// soon as one does not.
int CheckKeywords(const TString& text, const TPtrArray<TString>* keywords);

// A checksum of the text that changes when the page changes: the sum of the bytes of the
// Type 1 eexec cipher (r = 55665, c1 = 52845, c2 = 22719) over the text; 0 for the empty text.
uint32_t ComputeContentChecksum(const TString& text);

// Seconds since 1970 (UTC) of an HTTP date in the form "Sun, 06 Nov 1994 08:49:37 GMT" or
// "Sun Nov  6 08:49:37 1994"; nothing for any other text (the dash form of RFC 850 included).
// A two-digit year that would lie more than 50 years after now is taken from the previous
// century (RFC 7231).
std::optional<std::time_t> ParseHttpDate(const TString& text);
std::optional<std::time_t> ParseHttpDate(const TString& text, std::time_t now);

}  // namespace ov
