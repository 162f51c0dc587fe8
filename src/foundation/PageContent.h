// The content tests the HTTP agent runs on a fetched page: its links, its keywords and a
// checksum that shows whether it changed. Stateless and thread-safe; every input may be
// hostile.
#pragma once

#include <cstdint>

#include "foundation/THtmlLink.h"
#include "foundation/TPtrArray.h"
#include "foundation/TString.h"

namespace ov {

// Appends the links of the page: the href and title of every tag starting with 'a', keeping
// only links that lead to another page (no "#..." anchors, "mailto:", "javascript", '@' or "/").
void ExtractHtmlLinks(const TString& html, TPtrArray<THtmlLink>* links);

// 0 when every keyword occurs in the text ignoring case (also for a null or empty list); 32 as
// soon as one does not.
int CheckKeywords(const TString& text, const TPtrArray<TString>* keywords);

// A checksum of the text that changes when the page changes: the sum of the bytes of the
// Type 1 eexec cipher (r = 55665, c1 = 52845, c2 = 22719) over the text; 0 for the empty text.
uint32_t ComputeContentChecksum(const TString& text);

}  // namespace ov
