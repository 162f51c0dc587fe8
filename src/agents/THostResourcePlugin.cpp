#include "agents/THostResourcePlugin.h"

#include "agents/WindowsHostLogon.h"
#include "core/IPerfDataReader.h"
#include "core/IStatisticsCollection.h"
#include "foundation/TLanguage.h"
#include "platform/PerfSource.h"

namespace ov {

namespace {

// Flag bits of the own parameter: its value is only meaningful with the status beside it.
constexpr uint32_t kOwnParameterFlags = TStatisticsParameter::kNeedsStatus;

}  // namespace

THostResourcePlugin::THostResourcePlugin(const char* displayName, uint32_t descriptionText,
                                         uint8_t parameterId)
    : TTavrixPlugin(kHostAgentFlags),
      m_descriptionText(descriptionText),
      m_parameterId(parameterId) {
  SetName(displayName);
  SetDescription(LanguageText(descriptionText));
  AddStatisticsParameter(parameterId, kOwnParameterFlags, 0);
}

void THostResourcePlugin::SetContext(IAgentContext* context) {
  TTavrixPlugin::SetContext(context);
  // A description nobody has set yet is the kind's text, now in the context's language.
  if (GetDescription() == TLanguage::kNotFound) SetDescription(LanguageText(m_descriptionText));
}

void THostResourcePlugin::AttachStatistics(bool spreadFirstTest) {
  TTavrixPlugin::AttachStatistics(spreadFirstTest);
  TStatisticsParameter* parameter = FindStatisticsParameter(m_parameterId);
  if (parameter == nullptr || parameter->GetSubId() != 0) return;
  parameter->SetCollection(GetStatisticsStore(m_parameterId));
  parameter->ApplyStorageFlag();
  parameter->SetMarkerLine1(GetStatisticsThreshold());
}

void THostResourcePlugin::ApplyStatisticsThreshold() {
  if (TStatisticsParameter* parameter = FindStatisticsParameter(m_parameterId)) {
    parameter->SetMarkerLine1(GetStatisticsThreshold());
  }
}

void THostResourcePlugin::StoreStatisticsValue(float value) {
  if (IStatisticsCollection* store = GetStatisticsStore(m_parameterId)) {
    store->StoreValue(NowSeconds(), value);
  }
}

bool THostResourcePlugin::IsDecimalText(std::string_view text) {
  for (const char c : text) {
    if ((c < '0' || c > '9') && c != '.') return false;
  }
  return true;
}

const platform::Clock& THostResourcePlugin::GetQueryClock() const {
  return GetContext() != nullptr ? GetContext()->GetClock() : platform::Clock::Real();
}

TRefPtr<TPerfHost> THostResourcePlugin::RunWindowsStep(bool regular, const TWindowsTexts& texts,
                                                       const TQuery& query) {
  IAgentContext* context = GetContext();
  IPerfDataReader* reader = context != nullptr ? context->GetPerfDataReader() : nullptr;
  const TString host = GetOwner() != nullptr ? GetHostAddress() : TString();
  // Any other answer of the connection lets the test go on: the data may still be readable
  // under the program's own account.
  if (HostRefusesLogon(*this)) {
    FailBadLogon(*this, texts.logonFormat);
    StoreStatisticsValue(TStatisticsParameter::kNoValue);
    return nullptr;
  }
  TRefPtr<TPerfHost> record = reader != nullptr ? reader->GetHost(host) : nullptr;
  const char* failure = nullptr;
  if (record == nullptr) {
    failure = platform::kRemotePerfDataNotSupported;
  } else if (!query(*record, host)) {
    failure = kAccessDenied;
  }
  if (failure == nullptr) return record;
  StoreStatisticsValue(TStatisticsParameter::kNoValue);
  const TString message = TString::Formatted(LanguageText(texts.failureFormat).CStr(), failure);
  if (regular) AddError(message);
  SetResultText(message.CStr());
  return nullptr;
}

}  // namespace ov
