// TTemplateSource: where the template engine finds the text of a TMPL_INCLUDE (and page
// rendering the page's own template). The web file store implements it in the server;
// tests hand in an in-memory map. Implementations are called from many connection threads
// at once and must be safe for that.
#pragma once

#include <string_view>

#include "foundation/TString.h"

namespace ov {

class TTemplateSource {
 public:
  virtual ~TTemplateSource() = default;

  // Puts the bytes of the template at `path` (a store path such as "header.xsi", looked up in
  // the language directory `language`) into `text`. False when there is no such file or it
  // holds no data; `text` is then left as it was.
  virtual bool LoadTemplate(std::string_view path, std::string_view language, TString& text) = 0;
};

}  // namespace ov
