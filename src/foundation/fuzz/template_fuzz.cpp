// Fuzz target for the template engine: the input is split at zero bytes into the page
// template and up to three templates that it (and they) may include, by the names "a", "b"
// and "c" - so the fuzzer can build include cycles. The page list holds plain values, a loop
// with nested loops and values that TMPL_IF reads as true and false.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/TMemoryTemplateSource.h"
#include "foundation/TTemplateParams.h"
#include "foundation/TTemplateVariable.h"

namespace {

const ov::TTemplateParams& PageList() {
  static const ov::TTemplateParams params = [] {
    ov::TTemplateParams p;
    p.AddValue("a", 1);
    p.AddValue("b", 0);
    p.AddValue("c", "12ab");
    p.AddValue("name", "<b>&'\"");
    ov::TTemplateVariable* loop = p.AddLoop("l");
    for (int i = 0; i < 3; ++i) {
      ov::TTemplateLoopRow* row = loop->AddRow();
      row->AddValue("a", i);
      row->AddValue("x", "row");
      ov::TTemplateVariable* inner = row->AddLoop("l");
      inner->AddRow()->AddValue("a", 1);
      inner->AddRow()->AddValue("b", 1);
    }
    return p;
  }();
  return params;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string_view parts[4];
  for (auto& part : parts) {
    const size_t end = input.find('\0');
    part = input.substr(0, end);
    input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
  }
  ov::TMemoryTemplateSource store;
  store.Add("ENG", "a", parts[1]);
  store.Add("ENG", "b", parts[2]);
  store.Add("ENG", "c", parts[3]);
  std::string out;
  PageList().Process(parts[0], &store, "ENG", out);
  return 0;
}
