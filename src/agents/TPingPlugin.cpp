#include "agents/TPingPlugin.h"

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "clients/SocketLookups.h"
#include "core/TPropertyPageList.h"
#include "foundation/DataFileEntries.h"
#include "foundation/TPropertyRecord.h"

namespace ov {

namespace {

constexpr const char* kPacketChoices[] = {"3", "5", "10", "20", "50", "100"};

bool AllDigits(std::string_view text) {
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool DigitsAndDots(std::string_view text) {
  for (const char c : text) {
    if ((c < '0' || c > '9') && c != '.') return false;
  }
  return true;
}

// The value of the leading decimal digits, held at the largest 32-bit value.
uint32_t LeadingValue(std::string_view text) {
  uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    if (value > UINT32_MAX) return UINT32_MAX;
  }
  return static_cast<uint32_t>(value);
}

}  // namespace

TPingPlugin::TPingPlugin() : TTavrixPlugin(kActive | kAutoScan | kNoLogonFields) {
  SetName("Ping agent");
  SetTypeName("Ping");
  SetIcon("sym_ping.gif");
  SetTextIcon("txt_ping.gif");
  SetHelpPage("doc.xsi?docpage=270.htm");
  SetDescriptionText(kDescriptionText);
  SetPort(kDefaultPort);
  AddStatisticsParameter(kAverageParameter, kParameterFlags, 0);
  AddStatisticsParameter(kLossParameter, kParameterFlags, 0);
}

std::unique_ptr<TIcmpApi> TPingPlugin::MakeIcmpApi() const {
  if (m_icmpFactory) return m_icmpFactory();
  return std::make_unique<TIcmpApi>(platform::IcmpSocket::MakeDefault(), GetClock());
}

void TPingPlugin::StoreStatistics(float average, float loss) {
  const uint32_t now = NowSeconds();
  if (IStatisticsCollection* store = GetStatisticsStore(kAverageParameter)) {
    store->StoreValue(now, average);
  }
  if (IStatisticsCollection* store = GetStatisticsStore(kLossParameter)) {
    store->StoreValue(now, loss);
  }
}

void TPingPlugin::SetResult(uint32_t average, float loss, const char* text) {
  if (text != nullptr) {
    SetResultText(text);
    return;
  }
  SetResultText(TString::Formatted(LanguageText(kResultText).CStr(), static_cast<int>(average),
                                   static_cast<int>(loss))
                    .CStr());
}

void TPingPlugin::SetExtraResult(uint32_t average, float loss, const char* text) {
  if (text != nullptr) {
    SetResultText(text);
    return;
  }
  SetResultText(TString::Formatted(LanguageText(kExtraResultText).CStr(),
                                   static_cast<int>(average), static_cast<int>(loss))
                    .CStr());
}

void TPingPlugin::BuildTraceLog(TString& text) {
  TString address;
  LookupHostAddress(GetHostAddress(), address);
  TTraceHopArray hops(20, 10);
  MakeIcmpApi()->Traceroute(address, hops);
  text += "\n\nTraceroute log\n";
  text += TString(std::string(62, '-'));
  text += "\n";
  for (uint32_t i = 0; i < hops.GetCount(); ++i) {
    const TTraceHop& hop = hops.Get(i);
    text += TString::Formatted("%-3d %-4d ms %-16s %s\n", static_cast<int>(i + 1),
                               static_cast<int>(hop.replyTime), hop.address.CStr(),
                               hop.hostName.CStr());
  }
}

bool TPingPlugin::Fail(bool regular, const TString& error, const TString& result) {
  if (regular) AddError(error);
  SetResultText(result.CStr());
  return false;
}

bool TPingPlugin::Test(bool regular) {
  TString address;
  LookupHostAddress(GetHostAddress(), address);
  // A count of 0 from an edited settings file would send nothing: the default stands in.
  const uint32_t packets = m_packetsToSend != 0 ? m_packetsToSend : kDefaultPackets;
  uint32_t average = 0;
  float loss = 0;
  if (!MakeIcmpApi()->Ping(address, packets, average, loss)) {
    const TString text = LanguageText(kNotStartedText);
    StoreStatistics(kNoValue, kNoValue);
    return Fail(regular, text, text);
  }
  uint32_t extraAverage = 0;
  float extraLoss = 0;
  if (!m_extraAddress.IsEmpty() &&
      !MakeIcmpApi()->Ping(m_extraAddress, packets, extraAverage, extraLoss)) {
    return false;
  }

  if (average != TIcmpApi::kNoAverage && average > m_timeout) {
    TString text = TString::Formatted(LanguageText(kSlowText).CStr(), average, m_timeout);
    if (m_includeTrace != 0) BuildTraceLog(text);
    if (regular) AddError(text);
    StoreStatistics(static_cast<float>(average), loss);
    SetResult(average, loss);
    return false;
  }
  if (average == TIcmpApi::kNoAverage) {
    const TString result = LanguageText(kNoAnswerText);
    TString text = result;
    // The trace reaches the error record only; the result text stays short.
    if (m_includeTrace != 0) BuildTraceLog(text);
    StoreStatistics(kNoValue, kNoValue);
    return Fail(regular, text, result);
  }
  StoreStatistics(static_cast<float>(average), loss);
  if (loss > m_lossLimit) {
    TString text = TString::Formatted(LanguageText(kLossText).CStr(), static_cast<double>(loss),
                                      static_cast<double>(m_lossLimit));
    if (m_includeTrace != 0) BuildTraceLog(text);
    if (regular) AddError(text);
    SetResult(average, loss);
    return false;
  }
  if (!m_extraAddress.IsEmpty()) {
    if (extraAverage != TIcmpApi::kNoAverage && extraAverage > m_timeout) {
      const TString text =
          TString::Formatted(LanguageText(kExtraSlowText).CStr(), extraAverage, m_timeout);
      return Fail(regular, text, text);
    }
    if (extraAverage == TIcmpApi::kNoAverage) {
      const TString text = LanguageText(kExtraNoAnswerText);
      return Fail(regular, text, text);
    }
    if (extraLoss > m_lossLimit) {
      const TString text =
          TString::Formatted(LanguageText(kExtraLossText).CStr(), static_cast<double>(extraLoss),
                             static_cast<double>(m_lossLimit));
      if (regular) AddError(text);
      SetExtraResult(average, loss);
      return false;
    }
  }
  SetResult(average, loss);
  return true;
}

void TPingPlugin::LoadSettings(TDataFile* file, const TString& key) {
  if (key == kTimeoutKey) {
    m_timeout = ReadLongValue(*file);
  } else if (key == kLossLimitKey) {
    m_lossLimit = std::bit_cast<float>(ReadLongValue(*file));
  } else if (key == kPacketsKey) {
    m_packetsToSend = ReadLongValue(*file);
  } else if (key == kTraceKey) {
    m_includeTrace = ReadByteValue(*file);
  } else if (key == kExtraAddressKey) {
    m_extraAddress = ReadTextValue(*file);
  }
}

void TPingPlugin::SaveSettings(TDataFile* file) {
  WriteLongEntry(*file, kTimeoutKey, m_timeout);
  WriteLongEntry(*file, kLossLimitKey, std::bit_cast<uint32_t>(m_lossLimit));
  WriteLongEntry(*file, kPacketsKey, m_packetsToSend);
  WriteByteEntry(*file, kTraceKey, m_includeTrace);
  WriteTextEntry(*file, kExtraAddressKey, m_extraAddress);
}

void TPingPlugin::BuildPropertiesPage(TPropertyPageList* pages) {
  if (pages == nullptr) return;
  TPropertyPage page;
  page.SetTitle(LanguageText(kPageTitleText));
  TPropertyGroup group;
  group.AddDescriptor(TPropertyDescriptor::Field(
      "txtTimeout", LanguageText(kTimeoutLabelText), LanguageText(kTimeoutHelpText),
      TPropertyDescriptor::kText, 100, 10, 0, TString::Formatted("%d", static_cast<int>(m_timeout))));
  group.AddDescriptor(TPropertyDescriptor::Field(
      "txtPacketloss", LanguageText(kLossLabelText), LanguageText(kLossHelpText),
      TPropertyDescriptor::kText, 100, 10, 0,
      TString::Formatted("%0.1f", static_cast<double>(m_lossLimit))));
  TPropertyDescriptor packets;
  packets.SetFieldName("cmbPacketsToSend");
  packets.SetName(LanguageText(kPacketsLabelText));
  packets.SetLabel(LanguageText(kPacketsHelpText));
  packets.SetType(TPropertyDescriptor::kSelection);
  packets.SetWidth(150);
  for (const char* choice : kPacketChoices) {
    const bool selected = std::strtoul(choice, nullptr, 10) == m_packetsToSend;
    packets.AddOption(TString(choice), TString(choice), selected ? 1 : 0);
  }
  group.AddDescriptor(packets);
  group.AddDescriptor(TPropertyDescriptor::Field(
      "chkIncludeTrace", LanguageText(kTraceLabelText), LanguageText(kTraceHelpText),
      TPropertyDescriptor::kCheckBox, 150, 0, 0, m_includeTrace != 0 ? "1" : ""));
  group.AddDescriptor(TPropertyDescriptor::Field(
      "txtExtraAddress", LanguageText(kExtraLabelText), LanguageText(kExtraHelpText),
      TPropertyDescriptor::kText, 250, 24, 0, m_extraAddress));
  page.AddGroup(group);
  pages->AddPage(page);
}

bool TPingPlugin::ParsePropertiesPage(const TPropertyRecord& form, TString& error, bool store) {
  TString timeout;
  TString loss;
  TString extra;
  if (!form.GetValue("txtTimeout", &timeout) || !form.GetValue("txtPacketloss", &loss) ||
      !form.GetValue("txtExtraAddress", &extra)) {
    error = LanguageText(kMissingFieldText);
    return false;
  }
  timeout.Trim();
  loss.Trim();
  // strtol, unlike atoi, stays defined for a value past the range.
  if (timeout.IsEmpty() || std::strtol(timeout.CStr(), nullptr, 10) == 0) {
    error = LanguageText(kTimeoutInvalidText);
    return false;
  }
  if (!AllDigits(timeout.View())) {
    error = LanguageText(kTimeoutNotNumberText);
    return false;
  }
  if (loss.IsEmpty()) {
    error = LanguageText(kLossEmptyText);
    return false;
  }
  const double lossValue = std::atof(loss.CStr());
  if (lossValue == 0.0 || lossValue > 100.0) {
    error = LanguageText(kLossRangeText);
    return false;
  }
  if (!DigitsAndDots(loss.View())) {
    error = LanguageText(kLossNotNumberText);
    return false;
  }
  if (!store) return true;
  m_timeout = LeadingValue(timeout.View());
  m_lossLimit = static_cast<float>(lossValue);
  ApplyThresholds();
  TString packets;
  m_packetsToSend = form.GetValue("cmbPacketsToSend", &packets) && !packets.IsEmpty()
                        ? LeadingValue(packets.View())
                        : kDefaultPackets;
  m_extraAddress = extra;
  TString trace;
  m_includeTrace = form.GetValue("chkIncludeTrace", &trace) && !trace.IsEmpty() ? 1 : 0;
  return true;
}

void TPingPlugin::ApplyThresholds() {
  if (TStatisticsParameter* average = FindStatisticsParameter(kAverageParameter)) {
    average->SetMarkerLine1(m_timeout);
  }
  if (TStatisticsParameter* loss = FindStatisticsParameter(kLossParameter)) {
    loss->SetMarkerLine1(m_lossLimit);
  }
}

void TPingPlugin::AttachStatistics(bool spreadFirstTest) {
  TTavrixPlugin::AttachStatistics(spreadFirstTest);
  ApplyThresholds();
  for (const uint8_t id : {kAverageParameter, kLossParameter}) {
    if (TStatisticsParameter* parameter = FindStatisticsParameter(id)) {
      parameter->SetCollection(GetStatisticsStore(id));
      parameter->ApplyStorageFlag();
    }
  }
}

void TPingPlugin::CopyFrom(const TTavrixPlugin& other) {
  TTavrixPlugin::CopyFrom(other);
  if (const auto* ping = dynamic_cast<const TPingPlugin*>(&other)) {
    m_timeout = ping->m_timeout;
    m_packetsToSend = ping->m_packetsToSend;
    m_lossLimit = ping->m_lossLimit;
    m_includeTrace = ping->m_includeTrace;
    m_extraAddress = ping->m_extraAddress;
    m_icmpFactory = ping->m_icmpFactory;
  }
}

uint32_t TPingPlugin::GetSize() const {
  return TTavrixPlugin::GetSize() + static_cast<uint32_t>(m_extraAddress.GetLength());
}

}  // namespace ov
