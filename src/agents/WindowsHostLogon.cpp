#include "agents/WindowsHostLogon.h"

#include "core/IPerfDataReader.h"
#include "platform/PerfSource.h"

namespace ov {

namespace {
constexpr const char* kBadLogon = "bad username or password";
constexpr uint32_t kLogonFailedText = 474;
}  // namespace

bool HostRefusesLogon(const TTavrixPlugin& agent) {
  IAgentContext* context = agent.GetContext();
  IPerfDataReader* reader = context != nullptr ? context->GetPerfDataReader() : nullptr;
  if (reader == nullptr || agent.GetOwner() == nullptr) return false;
  return reader->ConnectIpcShare(agent.GetHostAddress(), agent.GetUserName(),
                                 agent.GetPassword()) == platform::kPerfLogonFailure;
}

bool FailBadLogon(TTavrixPlugin& agent) {
  agent.SetResultText(kBadLogon);
  agent.AddError(TString::Formatted(agent.LanguageText(kLogonFailedText).CStr(), kBadLogon));
  return false;
}

}  // namespace ov
