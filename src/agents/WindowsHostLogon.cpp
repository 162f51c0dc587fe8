#include "agents/WindowsHostLogon.h"

#include "core/IPerfDataReader.h"
#include "platform/PerfSource.h"

namespace ov {

namespace {
constexpr const char* kBadLogon = "bad username or password";
}  // namespace

bool HostRefusesLogon(const TTavrixPlugin& agent) {
  IAgentContext* context = agent.GetContext();
  IPerfDataReader* reader = context != nullptr ? context->GetPerfDataReader() : nullptr;
  if (reader == nullptr || agent.GetOwner() == nullptr) return false;
  return reader->ConnectIpcShare(agent.GetHostAddress(), agent.GetUserName(),
                                 agent.GetPassword()) == platform::kPerfLogonFailure;
}

bool FailBadLogon(TTavrixPlugin& agent, uint32_t format) {
  agent.SetResultText(kBadLogon);
  agent.AddError(TString::Formatted(agent.LanguageText(format).CStr(), kBadLogon));
  return false;
}

}  // namespace ov
