#include "agents/TPDHPlugin.h"

#include <bit>
#include <cstdlib>

#include "agents/TValueComparison.h"
#include "clients/perf/PerfCounterValue.h"
#include "core/TPropertyPageList.h"
#include "foundation/DataFileEntries.h"
#include "foundation/TPropertyRecord.h"

namespace ov {

namespace {

constexpr const char* kCompareKey = "SNMP_COMP";
constexpr const char* kOperationKey = "SNMP_OP";
constexpr const char* kUnitKey = "SNMP_UNIT";
constexpr const char* kObjectKey = "PDG_OBJ";
constexpr const char* kCounterKey = "PDG_COUNT";
constexpr const char* kInstanceKey = "PDG_INST";
constexpr const char* kFactorKey = "PDG_FACTOR";

// The form's choices: option value, label; the stored operation is the value minus one.
constexpr const char* kOperationLabels[] = {"Equal", "Not equal", "Greater", "Less",
                                            "Greater or equal", "Less or equal"};
constexpr uint32_t kOperationCount = 6;

}  // namespace

TPDHPlugin::TPDHPlugin() : THostResourcePlugin("Windows performance Agent", kDescriptionText,
                                               kParameter) {
  SetTypeName("Winperf");
  SetIcon("sym_server.gif");
  SetTextIcon("txt_winperf.gif");
  SetHelpPage("doc.xsi?docpage=468.htm");
}

bool TPDHPlugin::Compare(uint32_t operation, float value, float compareValue) {
  switch (operation) {
    case kEqual: return value == compareValue;
    case kGreater: return value > compareValue;
    case kLess: return value < compareValue;
    case kGreaterOrEqual: return value >= compareValue;
    case kLessOrEqual: return value <= compareValue;
    default: return value != compareValue;
  }
}

bool TPDHPlugin::Test(bool regular) {
  double counterValue = 0;
  // A failed reading is logged whether the test keeps an error record or not: the operator
  // must see why the counter has no values.
  const TRefPtr<TPerfHost> host = RunWindowsStep(
      true, {kFailureFormat, kFailureFormat, true},
      [&](TPerfHost& record, const TString& hostName) {
        TString unit;
        TString typeName;
        return PerfGetCounterValue(counterValue, unit, m_object, m_counter,
                                   m_instance.IsEmpty() ? nullptr : &m_instance, typeName,
                                   &record, hostName, GetQueryClock());
      });
  if (host == nullptr) return false;
  const float value = static_cast<float>(counterValue / static_cast<double>(m_factor));
  const float compareValue = static_cast<float>(std::atof(m_compareValue.CStr()));
  StoreStatisticsValue(value);
  TString valueText = TString::Formatted("%.2f", static_cast<double>(value));
  if (!m_unit.IsEmpty()) {
    valueText += " ";
    valueText += m_unit;
  }
  SetResultText(TString::Formatted(
                    LanguageText(kValueText).CStr(),
                    TValueComparison::NumberWithUnit(static_cast<double>(value), m_unit).CStr())
                    .CStr());
  if (Compare(m_operation, value, compareValue)) return true;
  if (regular) {
    const uint32_t operation = m_operation <= kLessOrEqual ? m_operation : kNotEqual;
    AddError(TString::Formatted(LanguageText(kEqualFailedText + operation).CStr(),
                                valueText.CStr()));
  }
  return false;
}

void TPDHPlugin::LoadSettings(TDataFile* file, const TString& key) {
  if (key == kCompareKey) {
    m_compareValue = ReadTextValue(*file);
  } else if (key == kOperationKey) {
    m_operation = ReadLongValue(*file);
  } else if (key == kUnitKey) {
    m_unit = ReadTextValue(*file);
  } else if (key == kObjectKey) {
    m_object = ReadTextValue(*file);
  } else if (key == kCounterKey) {
    m_counter = ReadTextValue(*file);
  } else if (key == kInstanceKey) {
    m_instance = ReadTextValue(*file);
  } else if (key == kFactorKey) {
    m_factor = std::bit_cast<float>(ReadLongValue(*file));
  }
}

void TPDHPlugin::SaveSettings(TDataFile* file) {
  WriteTextEntry(*file, kCompareKey, m_compareValue);
  WriteLongEntry(*file, kOperationKey, m_operation);
  WriteTextEntry(*file, kUnitKey, m_unit);
  WriteTextEntry(*file, kObjectKey, m_object);
  WriteTextEntry(*file, kCounterKey, m_counter);
  WriteTextEntry(*file, kInstanceKey, m_instance);
  WriteLongEntry(*file, kFactorKey, std::bit_cast<uint32_t>(m_factor));
}

void TPDHPlugin::BuildPropertiesPage(TPropertyPageList* pages) {
  if (pages == nullptr) return;
  TPropertyPage page;
  page.SetTitle(LanguageText(kPageTitle));
  TPropertyGroup group;
  TPropertyDescriptor& object = group.AddDescriptor(TPropertyDescriptor::Field(
      "txtObject", LanguageText(kObjectLabel), LanguageText(kObjectHelp),
      TPropertyDescriptor::kText, 100, 30, 0, m_object));
  // The agent page opens the window that fills object, instance and counter from the host.
  object.SetSelector("GEN_Object");
  object.SetEnumerate(3);
  group.AddDescriptor(TPropertyDescriptor::Field(
      "txtCounter", LanguageText(kCounterLabel), LanguageText(kCounterHelp),
      TPropertyDescriptor::kText, 100, 30, 0, m_counter));
  group.AddDescriptor(TPropertyDescriptor::Field(
      "txtInstance", LanguageText(kInstanceLabel), LanguageText(kInstanceHelp),
      TPropertyDescriptor::kText, 100, 30, 0, m_instance));
  group.AddDescriptor(TPropertyDescriptor::Field(
      "txtValue", LanguageText(kValueLabel), LanguageText(kValueHelp),
      TPropertyDescriptor::kText, 100, 30, 0, m_compareValue));
  group.AddDescriptor(TPropertyDescriptor::Field(
      "txtFactor", LanguageText(kFactorLabel), LanguageText(kFactorHelp),
      TPropertyDescriptor::kText, 100, 30, 0,
      TString::Formatted("%.2f", static_cast<double>(m_factor))));
  TPropertyDescriptor operation;
  operation.SetFieldName("cmbOperation");
  operation.SetName(LanguageText(kOperationLabel));
  operation.SetLabel(LanguageText(kOperationHelp));
  operation.SetType(TPropertyDescriptor::kSelection);
  operation.SetWidth(150);
  for (uint32_t i = 0; i < kOperationCount; ++i) {
    operation.AddOption(static_cast<int>(i + 1), kOperationLabels[i], i == m_operation ? 1 : 0);
  }
  group.AddDescriptor(operation);
  group.AddDescriptor(TPropertyDescriptor::Field(
      "txtUnit", LanguageText(kUnitLabel), LanguageText(kUnitHelp), TPropertyDescriptor::kText,
      100, 30, 0, m_unit));
  AddWindowsLogonFields(group, false);
  page.AddGroup(group);
  pages->AddPage(page);
}

bool TPDHPlugin::ParsePropertiesPage(const TPropertyRecord& form, TString& error, bool store) {
  TString value, operation, object, counter, instance, factor, unit;
  if (!form.GetValue("txtValue", &value) || !form.GetValue("cmbOperation", &operation) ||
      !form.GetValue("txtObject", &object) || !form.GetValue("txtCounter", &counter) ||
      !form.GetValue("txtInstance", &instance) || !form.GetValue("txtFactor", &factor) ||
      !form.GetValue("txtUnit", &unit)) {
    error = LanguageText(kMissingFieldText);
    return false;
  }
  if (!store) {
    if (object.IsEmpty()) {
      error = LanguageText(kObjectEmptyText);
      return false;
    }
    if (counter.IsEmpty()) {
      error = LanguageText(kCounterEmptyText);
      return false;
    }
    if (factor.IsEmpty()) {
      error = kFactorEmptyText;
      return false;
    }
    if (value.IsEmpty()) {
      error = LanguageText(kValueEmptyText);
      return false;
    }
    return ParseWindowsLogonFields(form, error, false);
  }
  if (!ParseWindowsLogonFields(form, error, true)) return false;
  m_compareValue = value;
  m_unit = unit;
  m_object = object;
  m_counter = counter;
  m_instance = instance;
  m_factor = static_cast<float>(std::atof(factor.CStr()));
  // A divisor of 0 would make every reading infinite.
  if (m_factor == 0.0f) m_factor = 1.0f;
  for (uint32_t i = 0; i < kOperationCount; ++i) {
    if (operation == TString::Formatted("%u", i + 1)) m_operation = i;
  }
  ApplyStatisticsThreshold();
  ApplyStatisticsUnit();
  return true;
}

void TPDHPlugin::CopyFrom(const TTavrixPlugin& other) {
  TTavrixPlugin::CopyFrom(other);
  if (const auto* pdh = dynamic_cast<const TPDHPlugin*>(&other)) {
    m_compareValue = pdh->m_compareValue;
    m_operation = pdh->m_operation;
    m_unit = pdh->m_unit;
    m_object = pdh->m_object;
    m_counter = pdh->m_counter;
    m_instance = pdh->m_instance;
    m_factor = pdh->m_factor;
  }
}

uint32_t TPDHPlugin::GetSize() const {
  return TTavrixPlugin::GetSize() + 4 +
         static_cast<uint32_t>(m_compareValue.GetLength() + m_unit.GetLength() +
                               m_object.GetLength() + m_counter.GetLength() +
                               m_instance.GetLength());
}

void TPDHPlugin::AttachStatistics(bool spreadFirstTest) {
  THostResourcePlugin::AttachStatistics(spreadFirstTest);
  ApplyStatisticsUnit();
}

double TPDHPlugin::GetStatisticsThreshold() const { return std::atof(m_compareValue.CStr()); }

void TPDHPlugin::ApplyStatisticsUnit() {
  if (m_unit.IsEmpty()) return;
  if (TStatisticsParameter* parameter = FindStatisticsParameter(kParameter)) {
    parameter->SetUnit(m_unit);
  }
}

}  // namespace ov
