// XmlEscape: a text made safe as the content of an XML element (&, < and > escaped) for the
// XML command port, whose peer parses what it gets. Pure function; thread-safe.
#pragma once

#include <string>
#include <utility>

#include "foundation/TString.h"

namespace ov {

inline TString XmlEscape(const TString& text) {
  std::string out;
  out.reserve(static_cast<std::size_t>(text.GetLength()));
  for (char c : text.View()) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return TString(std::move(out));
}

}  // namespace ov
