// The content type the web server sends for a file extension. Stateless and thread-safe.
#pragma once

#include "foundation/TString.h"

namespace ov {

// The content type of an extension given with its dot, compared ignoring case; "text/html"
// for an unknown one and "application/unknown" for the empty text.
TString GetMimeType(const char* extension);
void GetMimeType(const char* extension, TString* type);

}  // namespace ov
