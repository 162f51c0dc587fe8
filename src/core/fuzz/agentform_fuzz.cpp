// Posts arbitrary forms (lines "name=value"; the first byte picks the agent's flag word) to
// an agent the way the agent page does: every check, then, when all passed, every store. A
// stored form must hold what the checks promise: an interval of at least 10 s, alarm
// settings in range, logon values without line ends.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/TPropertyPageList.h"
#include "core/TTavrixPlugin.h"
#include "foundation/TPropertyRecord.h"

namespace {

class TFuzzPlugin : public ov::TTavrixPlugin {
 public:
  explicit TFuzzPlugin(uint32_t flags) : TTavrixPlugin(flags) {}
  bool ParsePropertiesPage(const ov::TPropertyRecord& form, ov::TString& error,
                           bool store) override {
    bool ignore = false;
    return ParsePortField(form, error, store) && ParseTelnetField(form, error, store) &&
           ParseIgnoreErrorField(form, error, ignore, store) &&
           (GetPort() % 2 == 0 ? ParseHostLogonFields(form, error, store)
                               : ParseServiceLogonFields(form, error, store)) &&
           ParseWindowsLogonFields(form, error, store);
  }
};

bool HasLineEnd(const ov::TString& text) {
  return text.View().find_first_of("\r\n") != std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  TFuzzPlugin agent(data[0] & 0x7D);
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  ov::TPropertyRecord form;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    const size_t equals = line.find('=');
    form.AddValue(ov::TString(line.substr(0, equals)),
                  ov::TString(equals == std::string_view::npos ? std::string_view()
                                                                : line.substr(equals + 1)));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }

  ov::TString error;
  const bool checked =
      agent.ParseCommonProperties(form, error, false) && agent.ParsePropertiesPage(form, error, false);
  if (checked) {
    if (!agent.ParseCommonProperties(form, error, true) ||
        !agent.ParsePropertiesPage(form, error, true)) {
      __builtin_trap();  // the store phase refuses only what the checks refused
    }
    if (agent.GetTestInterval() < 10) __builtin_trap();
    if (!agent.IsDirectAlarm() && (agent.GetAlarmGeneration() < 1 || agent.GetAlarmDelay() < 30)) {
      __builtin_trap();
    }
    if (HasLineEnd(agent.GetUserName()) || HasLineEnd(agent.GetPassword())) __builtin_trap();
  } else if (error.IsEmpty()) {
    __builtin_trap();  // a refusal always says why
  }

  ov::TPropertyRecord values;
  agent.FillTemplateValues(values);
  ov::TPropertyPageList pages;
  agent.AddStatisticsFields(&pages);
  return 0;
}
