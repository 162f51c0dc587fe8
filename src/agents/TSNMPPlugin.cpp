#include "agents/TSNMPPlugin.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "clients/TSnmpManager.h"
#include "core/TPropertyPageList.h"
#include "foundation/DataFileEntries.h"
#include "foundation/Escaping.h"
#include "foundation/TDataFile.h"
#include "foundation/TPropertyRecord.h"
#include "platform/Cancellation.h"
#include "platform/ReadinessLoop.h"

namespace ov {

namespace {

TPropertyDescriptor MakeField(const char* fieldName, const TString& label, const TString& help,
                              uint32_t type, uint32_t size, const TString& value) {
  return TPropertyDescriptor::Field(fieldName, label, help, type, 100, size, 0, value);
}

bool IsDigitsOnly(const TString& text) {
  if (text.IsEmpty()) return false;
  for (char c : text.View()) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// A counter's text as a 64-bit number: Counter64 values pass 2^63 only on devices that count
// for centuries, and a wrapped reading then counts as a reset.
int64_t CounterValue(const TString& text) {
  return static_cast<int64_t>(std::strtoull(text.CStr(), nullptr, 10));
}

}  // namespace

TSNMPPlugin::TSNMPPlugin() : TTavrixPlugin(kActive | kNoLogonFields) {
  SetName("SNMP Agent");
  SetTypeName("SNMP");
  SetIcon("sym_server.gif");
  SetTextIcon("txt_snmp.gif");
  SetHelpPage("doc.xsi?docpage=277.htm");
  SetDescriptionText(kDescriptionText);
  AddStatisticsParameter(kValueParameter, kValueParameterFlags, 0);
  // An empty compare value makes every read pass.
  m_comparison.SetFlags(TValueComparison::kOptional);
}

bool TSNMPPlugin::IsNumericType(uint8_t type) {
  switch (type) {
    case TSnmpManager::kInteger:
    case TSnmpManager::kCounter32:
    case TSnmpManager::kGauge32:
    case TSnmpManager::kTimeTicks:
    case TSnmpManager::kCounter64:
    case TSnmpManager::kUnsigned32:
      return true;
    default:
      return false;
  }
}

bool TSNMPPlugin::IsSupportedType(uint8_t type) {
  return IsNumericType(type) || type == TSnmpManager::kOctetString ||
         type == TSnmpManager::kIpAddress;
}

bool TSNMPPlugin::IsCounterType(uint8_t type) {
  return type == TSnmpManager::kCounter32 || type == TSnmpManager::kCounter64;
}

void TSNMPPlugin::LoadSettings(TDataFile* file, const TString& key) {
  if (key == kOldOperationKey) {
    m_comparison.SetOperation(static_cast<uint16_t>(ReadLongValue(*file) & 0xFFFF));
  } else if (key == kOldCompareKey) {
    m_comparison.SetCompareValue(ReadTextValue(*file));
  } else if (key == kOidKey) {
    m_oid = ReadTextValue(*file);
  } else if (key == kOid2Key) {
    m_oid2 = ReadTextValue(*file);
  } else if (key == kDivisorKey) {
    m_divisor = ReadTextValue(*file);
  } else if (key == kCombineKey) {
    m_combineOperation = ReadLongValue(*file);
  } else if (key == kUnitKey) {
    m_unit = ReadTextValue(*file);
  }
  m_comparison.LoadSettings(key, file);
}

void TSNMPPlugin::SaveSettings(TDataFile* file) {
  WriteTextEntry(*file, kOidKey, m_oid);
  WriteTextEntry(*file, kOid2Key, m_oid2);
  WriteTextEntry(*file, kDivisorKey, m_divisor);
  WriteLongEntry(*file, kCombineKey, m_combineOperation);
  WriteTextEntry(*file, kUnitKey, m_unit);
  m_comparison.SaveSettings(file);
}

void TSNMPPlugin::CopyFrom(const TTavrixPlugin& other) {
  TTavrixPlugin::CopyFrom(other);
  if (const auto* snmp = dynamic_cast<const TSNMPPlugin*>(&other)) {
    m_comparison.CopyFrom(snmp->m_comparison);
    m_oid = snmp->m_oid;
    m_oid2 = snmp->m_oid2;
    m_unit = snmp->m_unit;
    m_previous1 = snmp->m_previous1;
    m_previous2 = snmp->m_previous2;
    m_previousTime = snmp->m_previousTime;
    m_divisor = snmp->m_divisor;
    m_combineOperation = snmp->m_combineOperation;
  }
}

void TSNMPPlugin::CopyStatisticsFrom(const TTavrixPlugin& other) {
  TTavrixPlugin::CopyStatisticsFrom(other);
  // The test ran on a working copy: its rate references come back to the agent.
  if (const auto* snmp = dynamic_cast<const TSNMPPlugin*>(&other)) {
    m_previous1 = snmp->m_previous1;
    m_previous2 = snmp->m_previous2;
    m_previousTime = snmp->m_previousTime;
  }
}

uint32_t TSNMPPlugin::GetSize() const {
  return TTavrixPlugin::GetSize() + static_cast<uint32_t>(m_comparison.GetCompareValue().GetLength());
}

void TSNMPPlugin::AttachStatistics(bool spreadFirstTest) {
  TTavrixPlugin::AttachStatistics(spreadFirstTest);
  TStatisticsParameter* parameter = FindStatisticsParameter(kValueParameter);
  if (parameter == nullptr) return;
  parameter->SetCollection(GetStatisticsStore(kValueParameter));
  parameter->ApplyStorageFlag();
  parameter->SetUnit(m_unit);
  parameter->SetMarkerLine1(LimitValue());
}

double TSNMPPlugin::LimitValue() const {
  // A text comparison, or none, draws no line.
  const TString compareValue = m_comparison.GetCompareValue();
  if (compareValue.IsEmpty() || m_comparison.GetValueType() == TValueComparison::kString) {
    return kNoValue;
  }
  return std::atof(compareValue.CStr());
}

TString TSNMPPlugin::OidHelp(const char* firstSentence, const char* field) const {
  const uint32_t objectId = GetOwner() != nullptr ? GetOwner()->GetOwnerId() : 0;
  // The enumeration window's first step for this field; the shared page script opens the
  // address the attribute names, so the help needs no script of its own.
  const TString url = TString::Formatted(
      "object.enum1.xsi?objectid=%s&agentid=%s&selector=OID_INTERFACE&field=%s",
      UrlEncodeValue(std::to_string(objectId)).CStr(),
      UrlEncodeValue(std::to_string(GetId())).CStr(), UrlEncodeValue(field).CStr());
  const TString attribute = HtmlEscape(url.View());
  return TString::Formatted(
      "%s<br>It is possible to use the following syntax: OID@Interface.<br>"
      "<a href=\"%s\" target=\"_blank\" data-enumerate=\"%s\">Show the interfaces</a>",
      HtmlEscape(firstSentence).CStr(), attribute.CStr(), attribute.CStr());
}

void TSNMPPlugin::BuildPropertiesPage(TPropertyPageList* pages) {
  if (pages == nullptr) return;
  TPropertyPage page;
  page.SetTitle(LanguageText(kPageTitleText));
  TPropertyGroup group;
  // The community is the device's password for reading: a stored one is never shown back.
  group.AddDescriptor(MakeField(
      "txtCommunity", LanguageText(kCommunityLabelText), LanguageText(kCommunityHelpText),
      TPropertyDescriptor::kText, 30,
      GetDSN().IsEmpty() ? TString() : TString(kPasswordPlaceholder)));
  TPropertyDescriptor& oid = group.AddDescriptor(
      MakeField("txtOID", LanguageText(kOidLabelText), OidHelp("Object identifier.", "txtOID"),
                TPropertyDescriptor::kText, 30, m_oid));
  oid.SetHelpMarkup(true);
  TPropertyDescriptor& oid2 = group.AddDescriptor(MakeField(
      "txtOID2", LanguageText(kOidLabelText),
      OidHelp("Object identifier (optional).", "txtOID2"), TPropertyDescriptor::kText, 30, m_oid2));
  oid2.SetHelpMarkup(true);
  TPropertyDescriptor combine;
  combine.SetFieldName("cboCombineOp");
  combine.SetName(LanguageText(kOperationLabelText));
  combine.SetLabel(LanguageText(kOperationHelpText));
  combine.SetType(TPropertyDescriptor::kSelection);
  static const struct {
    uint32_t value;
    const char* label;
  } kChoices[] = {{kMultiply, "Multiply"}, {kDivide, "Divide"}, {kAdd, "Add"}, {kSubtract, "Subtract"}};
  for (const auto& choice : kChoices) {
    combine.AddOption(static_cast<int>(choice.value), choice.label,
                      choice.value == m_combineOperation ? 1 : 0);
  }
  group.AddDescriptor(combine);
  group.AddDescriptor(MakeField("txtDiv", LanguageText(kDivisorLabelText),
                                LanguageText(kDivisorHelpText), TPropertyDescriptor::kText, 30,
                                m_divisor));
  group.AddDescriptor(MakeField("txtUnit", LanguageText(kUnitLabelText),
                                LanguageText(kUnitHelpText), TPropertyDescriptor::kText, 30,
                                m_unit));
  page.AddGroup(group);
  pages->AddPage(page);
  m_comparison.BuildPropertiesPage(pages);
}

bool TSNMPPlugin::ParsePropertiesPage(const TPropertyRecord& form, TString& error, bool store) {
  TString oid;
  TString oid2;
  TString divisor;
  TString community;
  TString combine;
  TString unit;
  if (!form.GetValue("txtOID", &oid) || !form.GetValue("txtOID2", &oid2) ||
      !form.GetValue("txtDiv", &divisor) || !form.GetValue("txtCommunity", &community) ||
      !form.GetValue("cboCombineOp", &combine) || !form.GetValue("txtUnit", &unit)) {
    error = LanguageText(kMissingFieldText);
    return false;
  }
  if (oid.IsEmpty()) {
    error = LanguageText(kEmptyOidText);
    return false;
  }
  if (divisor.IsEmpty()) {
    error = "Divisor cannot be empty";
    return false;
  }
  // Read as an integer, so that a fraction below one is refused as well.
  if (std::atoi(divisor.CStr()) == 0) {
    error = "Divisor cannot be zero";
    return false;
  }
  if (community.IsEmpty()) {
    error = LanguageText(kEmptyCommunityText);
    return false;
  }
  if (!m_comparison.ParsePropertiesPage(form, error, store, *this)) return false;
  if (store) {
    m_oid = oid;
    m_oid2 = oid2;
    if (community != kPasswordPlaceholder) SetDSN(community);
    m_unit = unit;
    m_divisor = divisor;
    m_combineOperation = static_cast<uint32_t>(std::atoi(combine.CStr()));
    if (TStatisticsParameter* parameter = FindStatisticsParameter(kValueParameter)) {
      parameter->SetMarkerLine1(LimitValue());
      parameter->SetUnit(m_unit);
    }
  }
  return true;
}

void TSNMPPlugin::StoreValue(float value) {
  if (IStatisticsCollection* collection = GetStatisticsStore(kValueParameter)) {
    collection->StoreValue(NowSeconds(), value);
  }
}

bool TSNMPPlugin::Fail(bool regular, const TString& text) {
  if (regular) AddError(text);
  StoreValue(kNoValue);
  SetResultText(text.CStr());
  return false;
}

bool TSNMPPlugin::ReadOperand(TSnmpManager& session, const TString& source, TOperand& operand) {
  if (IsDigitsOnly(source)) {
    operand.text = source;
    operand.type = TSnmpManager::kCounter32;
    operand.constant = true;
    return true;
  }
  if (source.View().find('@') != std::string_view::npos) {
    return session.ResolveInterfaceOid(source, operand.text, operand.type);
  }
  return session.GetValue(source, operand.text, operand.type);
}

// Where a test stands between its reads: the session, the test's time, the operands and
// which one is being read, and how the last wait ended.
struct TSNMPPlugin::TSteps {
  TSnmpManager session;
  int64_t now = 0;
  TOperand a;
  TOperand b;
  int reading = 0;  // 0: the first operand, 1: the second, 2: both read
  bool readable = false;
  bool loopFailed = false;
};

TSNMPPlugin::~TSNMPPlugin() = default;

bool TSNMPPlugin::Test(bool regular) { return TestInSteps(regular); }

TTavrixPlugin::TTestStep TSNMPPlugin::BeginTest(bool regular, const TResume& resume) {
  m_steps = std::make_unique<TSteps>();
  if (!m_steps->session.Open(GetHostAddress(), GetDSN())) {
    return EndSteps(Fail(regular, LanguageText(kNoSessionText)));
  }
  // The 64-bit steady time never wraps, unlike a 32-bit tick counter.
  m_steps->now = std::chrono::duration_cast<std::chrono::milliseconds>(
                     GetClock().SteadyNow().time_since_epoch())
                     .count();
  return ReadOperands(regular, resume);
}

TTavrixPlugin::TTestStep TSNMPPlugin::ContinueTest(bool regular, const TResume& resume) {
  if (!m_steps) return TTestStep::kFailed;
  TSteps& steps = *m_steps;
  // The manager's stop ends the test between two tries.
  if (steps.loopFailed || platform::IsCurrentWaitCancelled()) {
    steps.session.Close();
    return EndSteps(Fail(regular, "Unexpected socket error"));
  }
  if (!steps.session.ContinueGet(steps.readable)) return WaitForAnswer(regular, resume);
  TOperand& operand = steps.reading == 0 ? steps.a : steps.b;
  if (!steps.session.EndGet(operand.text, operand.type)) return EndSteps(FailRead(regular));
  ++steps.reading;
  return ReadOperands(regular, resume);
}

TTavrixPlugin::TTestStep TSNMPPlugin::EndSteps(bool passed) {
  m_steps.reset();
  return passed ? TTestStep::kPassed : TTestStep::kFailed;
}

bool TSNMPPlugin::FailRead(bool regular) {
  const TString message = m_steps->session.GetErrorText();
  m_steps->session.Close();
  return Fail(regular, message);
}

TTavrixPlugin::TTestStep TSNMPPlugin::ReadOperands(bool regular, const TResume& resume) {
  TSteps& steps = *m_steps;
  const bool second = !m_oid2.IsEmpty();
  for (; steps.reading < (second ? 2 : 1); ++steps.reading) {
    const TString& source = steps.reading == 0 ? m_oid : m_oid2;
    TOperand& operand = steps.reading == 0 ? steps.a : steps.b;
    // A constant needs no request; an interface's OID is a walk, read on this thread.
    if (IsDigitsOnly(source) || source.View().find('@') != std::string_view::npos) {
      if (!ReadOperand(steps.session, source, operand)) return EndSteps(FailRead(regular));
      continue;
    }
    if (!steps.session.StartGet(source)) return EndSteps(FailRead(regular));
    return WaitForAnswer(regular, resume);
  }
  steps.session.Close();
  return EndSteps(Evaluate(regular, steps.a, steps.b, steps.now));
}

TTavrixPlugin::TTestStep TSNMPPlugin::WaitForAnswer(bool regular, const TResume& resume) {
  TSteps& steps = *m_steps;
  int descriptor = -1;
  std::chrono::milliseconds timeout{};
  if (!steps.session.GetWait(descriptor, timeout)) {
    steps.session.Close();
    return EndSteps(Fail(regular, "Unexpected socket error"));
  }
  steps.readable = false;
  // The answer, or the time of the next try, is waited for on the shared loop with no
  // thread; net-snmp itself is only called from the test's steps.
  TSteps* waiting = &steps;
  platform::ReadinessLoop::Shared().Wait(
      descriptor, platform::Socket::Ready::kReadable, timeout,
      [waiting, resume](const platform::Error& error) {
        waiting->readable = !error;
        waiting->loopFailed = error && error.Code() != ETIMEDOUT;
        resume();
      });
  return TTestStep::kWaiting;
}

bool TSNMPPlugin::Evaluate(bool regular, TOperand& a, TOperand& b, int64_t now) {
  const bool second = !m_oid2.IsEmpty();
  if (second && IsNumericType(a.type) != IsNumericType(b.type)) {
    return Fail(regular, LanguageText(kMixedTypesText));
  }
  a.text.Trim();
  b.text.Trim();
  if (!IsSupportedType(a.type) || (second && !IsSupportedType(b.type))) {
    // A value the agent cannot read is the operator's choice of OID, not a fault to log.
    StoreValue(kNoValue);
    SetResultText(LanguageText(kUnsupportedTypeText).CStr());
    return false;
  }

  double valueA = std::atof(a.text.CStr());
  double valueB = second ? std::atof(b.text.CStr()) : 0.0;
  // Rates when every operand read from the device is a counter; constants keep their value.
  const bool countersA = !a.constant && IsCounterType(a.type);
  const bool countersB = second && !b.constant && IsCounterType(b.type);
  const bool readA = !a.constant;
  const bool readB = second && !b.constant;
  if ((readA || readB) && (!readA || countersA) && (!readB || countersB)) {
    const int64_t rawA = countersA ? CounterValue(a.text) : 0;
    const int64_t rawB = countersB ? CounterValue(b.text) : 0;
    const bool reset = (countersA && rawA < m_previous1) || (countersB && rawB < m_previous2);
    if (m_previousTime == 0 || reset) {
      // The first reading, or a counter that restarted (a reset, a reboot): a new reference.
      m_previousTime = now;
      m_previous1 = rawA;
      m_previous2 = rawB;
      StoreValue(kNoValue);
      SetResultText(nullptr);
      return true;
    }
    int64_t elapsed = now - m_previousTime;
    if (elapsed <= 0) elapsed = 1;
    const double perSecond = 1000.0 / static_cast<double>(elapsed);
    if (countersA) valueA = static_cast<double>(rawA - m_previous1) * perSecond;
    if (countersB) valueB = static_cast<double>(rawB - m_previous2) * perSecond;
    m_previousTime = now;
    m_previous1 = rawA;
    m_previous2 = rawB;
  }

  double result = valueA;
  if (second) {
    switch (m_combineOperation) {
      case kMultiply:
        result = valueB * valueA;
        break;
      case kDivide:
        result = valueA / (valueB == 0 ? 1.0 : valueB);
        break;
      case kSubtract:
        result = valueA - valueB;
        break;
      case kAdd:
        result = valueB + valueA;
        break;
      default:
        break;
    }
  }
  double divisor = std::atof(m_divisor.CStr());
  if (divisor == 0) divisor = 1;
  const double scaled = result / divisor;

  bool passes = false;
  if (IsNumericType(a.type)) {
    passes = m_comparison.Compare(TString::Formatted("%0.2f", scaled));
    SetResultText(
        TString::Formatted(LanguageText(kResultText).CStr(),
                           TValueComparison::NumberWithUnit(scaled, m_unit).CStr())
            .CStr());
    StoreValue(static_cast<float>(scaled));
  } else {
    passes = m_comparison.Compare(a.text, TValueComparison::kString);
    const int length = a.text.GetLength();
    const TString shown = length > kShownTextLength ? a.text.Right(kShownTextLength) : a.text;
    SetResultText(TString::Formatted(LanguageText(kTextResultText).CStr(), shown.CStr()).CStr());
    // A text's leading number is what the series can hold.
    StoreValue(static_cast<float>(std::atof(a.text.CStr()) / divisor));
  }
  if (!passes) SetResultText(m_comparison.GetMessage().CStr());
  return passes;
}

}  // namespace ov
