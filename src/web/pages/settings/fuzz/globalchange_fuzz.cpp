// Fuzzes the global change's form reader and checks with any posted fields (one "name=value"
// per line). Nothing may crash, and what the reader and the checks answer must hold: every
// agent choice names a non-zero object and agent, and a form the checks pass has only
// number texts within their lengths and minimums and no delete beside another change.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "foundation/TNameValueList.h"
#include "web/pages/settings/TGlobalChangeForm.h"

namespace {

// A text the checks let pass: empty, or digits within the length and at least the minimum.
bool Passes(const ov::TString& text, size_t maxLength, int minimum) {
  if (text.IsEmpty()) return true;
  return text.IsNumeric() && text.View().size() <= maxLength &&
         ov::TGlobalChangeForm::Value(text) >= minimum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  ov::TNameValueList pairs;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    const size_t equals = line.find('=');
    pairs.AddPair(ov::TString(line.substr(0, equals)),
                  equals == std::string_view::npos ? ov::TString()
                                                   : ov::TString(line.substr(equals + 1)));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  const ov::TGlobalChangeForm form = ov::TGlobalChangeForm::Read(pairs);
  for (const ov::TGlobalChangeForm::TAgentChoice& choice : form.agents) {
    if (choice.objectId == 0 || choice.agentId == 0) std::abort();
  }
  if (form.firstStatisticsId != (form.statisticsIds.empty() ? 0 : form.statisticsIds.front())) {
    std::abort();
  }
  const ov::TString message = form.Check();
  const bool mixed = form.HasDelete() && (form.HasObjectChange() || form.HasAgentChange(true));
  if (mixed && message != "Delete options can't be used with other changes") std::abort();
  if (message.IsEmpty() &&
      (!Passes(form.interval, 5, ov::TGlobalChangeForm::kMinInterval) ||
       !Passes(form.generation, 3, ov::TGlobalChangeForm::kMinGeneration) ||
       !Passes(form.delay, 5, ov::TGlobalChangeForm::kMinDelay))) {
    std::abort();
  }
  return 0;
}
