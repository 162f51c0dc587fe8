#include "clients/TTavrixServiceCtrl.h"

#include <algorithm>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/TException.h"
#include "platform/LocalHost.h"
#include "platform/SystemdUnit.h"

namespace ov {

namespace {

constexpr const char* kSourceName = "TTavrixServiceCtrl";
// show takes this many units per call when the enumeration asks for descriptions.
constexpr std::size_t kUnitsPerShow = 256;

[[noreturn]] void Throw(const TString& text, uint32_t line) {
  throw TException(text, kSourceName, line);
}

bool IsUnitNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         c == ':' || c == '-' || c == '_' || c == '.' || c == '\\' || c == '@';
}

bool HasUnitSuffix(std::string_view name) {
  static constexpr std::string_view kSuffixes[] = {
      ".service", ".socket", ".target", ".device", ".mount",  ".automount",
      ".swap",    ".timer",  ".path",   ".slice",  ".scope"};
  for (std::string_view suffix : kSuffixes) {
    if (name.size() > suffix.size() && name.substr(name.size() - suffix.size()) == suffix) {
      return true;
    }
  }
  return false;
}

std::vector<std::string> Words(const std::string& line, std::size_t count, std::string& rest) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (words.size() < count) {
    at = line.find_first_not_of(" \t", at);
    if (at == std::string::npos) break;
    const std::size_t end = std::min(line.find_first_of(" \t", at), line.size());
    words.push_back(line.substr(at, end - at));
    at = end;
  }
  at = at < line.size() ? line.find_first_not_of(" \t", at) : std::string::npos;
  rest = at == std::string::npos ? std::string() : line.substr(at);
  while (!rest.empty() && (rest.back() == '\r' || rest.back() == ' ')) rest.pop_back();
  return words;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

bool StopPending(uint32_t state) {
  return state == TTavrixServiceCtrl::kStopPending || state == TTavrixServiceCtrl::kRunning;
}
bool StartPending(uint32_t state) { return state == TTavrixServiceCtrl::kStartPending; }
bool PausePending(uint32_t state) {
  return state == TTavrixServiceCtrl::kPausePending || state == TTavrixServiceCtrl::kRunning;
}
bool ContinuePending(uint32_t state) {
  return state == TTavrixServiceCtrl::kContinuePending || state == TTavrixServiceCtrl::kPaused;
}

}  // namespace

TTavrixServiceCtrl::TTavrixServiceCtrl(const TString& host, const platform::Clock& clock,
                                       std::string systemctl)
    : m_clock(clock), m_systemctl(std::move(systemctl)) {
  std::string_view view = host.View();
  while (!view.empty() && view.front() == '\\') view.remove_prefix(1);
  m_host = TString(std::string(view));
}

void TTavrixServiceCtrl::OpenManager() {
  if (!platform::IsLocalHost(m_host.Str())) Throw(kRemoteRefused, __LINE__);
  m_open = true;
}

void TTavrixServiceCtrl::RequireOpen() const {
  if (!m_open) Throw("The service control manager is not open", __LINE__);
}

std::string TTavrixServiceCtrl::UnitName(const TString& name) {
  const std::string_view view = name.View();
  bool valid = !view.empty() && view.front() != '-';
  for (const char c : view) valid = valid && IsUnitNameCharacter(c);
  if (!valid) Throw(TString::Formatted("Invalid service name %s", name.CStr()), __LINE__);
  std::string unit(view);
  if (!HasUnitSuffix(unit)) unit += ".service";
  return unit;
}

uint32_t TTavrixServiceCtrl::StateOf(const std::string& activeState,
                                     const std::string& freezerState) {
  if (freezerState == "frozen") return kPaused;
  if (freezerState == "freezing") return kPausePending;
  if (freezerState == "thawing") return kContinuePending;
  if (activeState == "active") return kRunning;
  if (activeState == "activating" || activeState == "reloading") return kStartPending;
  if (activeState == "deactivating") return kStopPending;
  if (activeState == "inactive" || activeState == "failed") return kStopped;
  return 0;
}

void TTavrixServiceCtrl::ThrowStateError(uint32_t state) {
  switch (state) {
    case kStopped: Throw("The service is not running.", __LINE__);
    case kStartPending: Throw("The service is starting.", __LINE__);
    case kStopPending: Throw("The service is stopping.", __LINE__);
    case kRunning: Throw("The service is running.", __LINE__);
    case kContinuePending: Throw("The service continue is pending.", __LINE__);
    case kPausePending: Throw("The service pause is pending.", __LINE__);
    case kPaused: Throw("The service is paused.", __LINE__);
    default: Throw("Unknown error", __LINE__);
  }
}

bool TTavrixServiceCtrl::ReadStatus(const std::string& unit, TUnitStatus& status,
                                    std::string& error) const {
  std::vector<platform::SystemdUnit::UnitProperties> values;
  if (platform::Error failure = platform::SystemdUnit::ShowUnitProperties(
          m_systemctl, {unit}, {"LoadState", "ActiveState", "FreezerState", "Job"}, values)) {
    error = failure.Text();
    return false;
  }
  auto& properties = values.front();
  if (properties["LoadState"] == "not-found") {
    error = "Unit " + unit + " not found.";
    return false;
  }
  status.state = StateOf(properties["ActiveState"], properties["FreezerState"]);
  const std::string& job = properties["Job"];
  status.job = !job.empty() && job != "0";
  return true;
}

void TTavrixServiceCtrl::Control(const TString& name, const char* verb, uint32_t goal,
                                 bool (*pending)(uint32_t state)) {
  RequireOpen();
  const std::string unit = UnitName(name);
  if (platform::Error error =
          platform::SystemdUnit::RunSystemctl(m_systemctl, {"--no-block", verb, "--", unit})) {
    Throw(TString(error.Text()), __LINE__);
  }
  TUnitStatus status;
  std::string error;
  if (!ReadStatus(unit, status, error)) Throw(TString(error), __LINE__);

  auto progressAt = m_clock.SteadyNow();
  const std::chrono::milliseconds hint = kWaitHint;
  // A queued job may leave the state untouched for a moment (a start still shows inactive).
  while (status.state != goal && (pending(status.state) || status.job)) {
    m_clock.Sleep(std::clamp(hint, std::chrono::milliseconds(1000),
                             std::chrono::milliseconds(10000)));
    TUnitStatus next;
    if (!ReadStatus(unit, next, error)) break;
    status = next;
    if (status.job) {
      progressAt = m_clock.SteadyNow();
    } else if (m_clock.SteadyNow() - progressAt >= hint) {
      break;
    }
  }
  if (status.state != goal) ThrowStateError(status.state);
}

void TTavrixServiceCtrl::StopService(const TString& name) {
  Control(name, "stop", kStopped, StopPending);
}

void TTavrixServiceCtrl::StartService(const TString& name) {
  Control(name, "start", kRunning, StartPending);
}

void TTavrixServiceCtrl::PauseService(const TString& name) {
  Control(name, "freeze", kPaused, PausePending);
}

void TTavrixServiceCtrl::ContinueService(const TString& name) {
  Control(name, "thaw", kRunning, ContinuePending);
}

uint32_t TTavrixServiceCtrl::QueryServiceState(const TString& name) {
  RequireOpen();
  const std::string unit = UnitName(name);
  TUnitStatus status;
  std::string error;
  if (!ReadStatus(unit, status, error)) Throw(TString(error), __LINE__);
  return status.state;
}

void TTavrixServiceCtrl::EnumerateServices(TPtrArray<TString>& names,
                                           TPtrArray<TString>& displayNames) {
  RequireOpen();
  std::string output;
  if (platform::Error error = platform::SystemdUnit::RunSystemctl(
          m_systemctl,
          {"list-units", "--type=service", "--all", "--plain", "--no-legend", "--no-pager"},
          &output)) {
    Throw(TString(error.Text()), __LINE__);
  }
  std::set<std::string> listed;
  for (const std::string& line : Lines(output)) {
    std::string description;
    const std::vector<std::string> words = Words(line, 4, description);
    if (words.size() < 4 || !HasUnitSuffix(words[0]) || !listed.insert(words[0]).second) continue;
    names.Add(TString(words[0]));
    displayNames.Add(TString(description.empty() ? words[0] : description));
  }

  if (platform::Error error = platform::SystemdUnit::RunSystemctl(
          m_systemctl, {"list-unit-files", "--type=service", "--no-legend", "--no-pager"},
          &output)) {
    Throw(TString(error.Text()), __LINE__);
  }
  // Installed units that are not loaded: their descriptions come from show.
  std::vector<std::string> installed;
  for (const std::string& line : Lines(output)) {
    std::string rest;
    const std::vector<std::string> words = Words(line, 1, rest);
    if (words.empty() || !HasUnitSuffix(words[0])) continue;
    const std::string& unit = words[0];
    // Templates ("name@.service") are no service of their own.
    if (unit.find("@.") != std::string::npos || !listed.insert(unit).second) continue;
    installed.push_back(unit);
  }
  for (std::size_t at = 0; at < installed.size(); at += kUnitsPerShow) {
    const std::vector<std::string> chunk(
        installed.begin() + static_cast<std::ptrdiff_t>(at),
        installed.begin() + static_cast<std::ptrdiff_t>(std::min(at + kUnitsPerShow, installed.size())));
    std::vector<platform::SystemdUnit::UnitProperties> values;
    if (platform::Error error = platform::SystemdUnit::ShowUnitProperties(
            m_systemctl, chunk, {"Id", "Description"}, values)) {
      Throw(TString(error.Text()), __LINE__);
    }
    for (std::size_t i = 0; i < chunk.size(); ++i) {
      const std::string& description = values[i]["Description"];
      names.Add(TString(chunk[i]));
      displayNames.Add(TString(description.empty() ? chunk[i] : description));
    }
  }
}

}  // namespace ov
