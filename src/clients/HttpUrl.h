// Resolving a link of a fetched page (RFC 3986, against the page's own URL) into the parts an
// HTTP request needs. Pure functions on libcurl's URL parser; thread-safe.
#pragma once

#include <cstdint>
#include <string_view>

#include "foundation/TString.h"

namespace ov {

struct THttpTarget {
  bool secure = false;
  TString host;  // a name, a dotted address or "[IPv6]"
  uint32_t port = 0;
  TString path;  // path and query, percent-decoded (the client encodes them again)
};

// The target of `reference` seen from the page at `base` (an absolute http or https URL).
// False when either cannot be parsed or the target is neither http nor https.
bool ResolveHttpTarget(std::string_view base, std::string_view reference, THttpTarget* target);

}  // namespace ov
