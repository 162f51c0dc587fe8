// Feeds arbitrary bytes to the parsers of outside text: HTTP dates from request headers, the
// links of fetched pages, the key=value reader, the token splitter and the unescaping of the
// XML command port's answers (which must undo its escaping exactly).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "foundation/Escaping.h"
#include "foundation/HttpDate.h"
#include "foundation/PageContent.h"
#include "foundation/TKeyValueFile.h"
#include "foundation/TString.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const ov::TString text(std::string_view(reinterpret_cast<const char*>(data), size));
  (void)ov::ParseHttpDate(text, 1796601600);
  ov::TPtrArray<ov::THtmlLink> links;
  ov::ExtractHtmlLinks(text, &links);
  (void)ov::ComputeContentChecksum(text);
  ov::TKeyValueFile file;
  file.Parse(text.CStr());
  ov::TPtrArray<ov::TString> tokens;
  text.MakeTokenList(&tokens, " ,");
  ov::TString lines(text);
  while (lines.GetLength() > 0 && lines.Find("\n") >= 0) lines.TakeLine();
  (void)ov::XmlUnescape(text.View());
  if (ov::XmlUnescape(ov::XmlEscape(text).View()) != text) std::abort();
  return 0;
}
