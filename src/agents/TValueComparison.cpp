#include "agents/TValueComparison.h"

#include <cstdlib>
#include <limits>
#include <string>

#include "core/TPropertyPageList.h"
#include "core/TTavrixPlugin.h"
#include "foundation/DataFileEntries.h"
#include "foundation/TDataFile.h"
#include "foundation/TPropertyRecord.h"

namespace ov {

namespace {

// A decimal integer as strtoll reads it (leading blanks, a sign, digits up to the first other
// character), clamped to the signed 64-bit range; a text without digits is 0.
double IntegerOf(const TString& text) {
  const long long value = std::strtoll(text.CStr(), nullptr, 10);
  return static_cast<double>(value);
}

// A number as atof reads it: text that is no number is 0.0.
double FloatOf(const TString& text) { return std::strtod(text.CStr(), nullptr); }

int IntegerValue(const TString& text) {
  const long long value = std::strtoll(text.CStr(), nullptr, 10);
  if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  return static_cast<int>(value);
}

TPropertyDescriptor MakeField(const char* fieldName, const char* label, const char* help,
                              uint32_t type, uint32_t length, uint32_t width) {
  TPropertyDescriptor field;
  field.SetFieldName(fieldName);
  field.SetName(label);
  field.SetLabel(help);
  field.SetType(type);
  field.SetWidth(length);
  field.SetSize(width);
  return field;
}

}  // namespace

void TValueComparison::CopyFrom(const TValueComparison& other) {
  m_flags = other.m_flags;
  m_message = other.m_message;
  m_compareValue = other.m_compareValue;
  m_valueType = other.m_valueType;
  m_operation = other.m_operation;
  m_variance = other.m_variance;
}

bool TValueComparison::LoadSettings(const TString& key, TDataFile* file) {
  if (key == kValueKey) {
    m_compareValue = ReadTextValue(*file);
  } else if (key == kOperationKey) {
    m_operation = ReadShortValue(*file);
  } else if (key == kVarianceKey) {
    m_variance = ReadLongValue(*file);
  } else if (key == kTypeKey) {
    m_valueType = ReadShortValue(*file);
  } else {
    return false;
  }
  return true;
}

void TValueComparison::SaveSettings(TDataFile* file) const {
  WriteTextEntry(*file, kValueKey, m_compareValue);
  WriteShortEntry(*file, kOperationKey, m_operation);
  WriteLongEntry(*file, kVarianceKey, m_variance);
  WriteShortEntry(*file, kTypeKey, m_valueType);
}

void TValueComparison::BuildPropertiesPage(TPropertyPageList* pages) const {
  if (pages == nullptr) return;
  TPropertyPage page;
  page.SetTitle("Comparison");
  TPropertyGroup group;
  TPropertyDescriptor value = MakeField("txtCompVal", "Compare value", "Value to compare with",
                                        TPropertyDescriptor::kText, 100, 30);
  value.AddOption(TString::Formatted("%s", m_compareValue.CStr()), TString(), 0);
  group.AddDescriptor(value);
  if ((m_flags & kFixedType) == 0) {
    TPropertyDescriptor type = MakeField("cboValueType", "Value type", "Type of returned value",
                                         TPropertyDescriptor::kSelection, 100, 0);
    static const char* const kTypes[] = {"Integer", "Floating point", "String"};
    for (int i = 0; i < 3; ++i) {
      type.AddOption(i + 1, kTypes[i], m_valueType == i + 1 ? 1 : 0);
    }
    group.AddDescriptor(type);
  }
  TPropertyDescriptor operation =
      MakeField("cboValueOp", "Operation", "How to compare returned value",
                TPropertyDescriptor::kSelection, 100, 0);
  static const char* const kOperations[] = {"Equal", "Not equal", "Greater",
                                            "Less",  "Greater or equal", "Less or equal"};
  for (int i = 0; i < 6; ++i) {
    operation.AddOption(i, kOperations[i], m_operation == i ? 1 : 0);
  }
  group.AddDescriptor(operation);
  page.AddGroup(group);
  pages->AddPage(page);
}

bool TValueComparison::ParsePropertiesPage(const TPropertyRecord& form, TString& error,
                                           bool store, const TTavrixPlugin& agent) {
  TString value;
  TString operation;
  TString type;
  const bool fixedType = (m_flags & kFixedType) != 0;
  if (!form.GetValue("txtCompVal", &value) || !form.GetValue("cboValueOp", &operation) ||
      (!fixedType && !form.GetValue("cboValueType", &type))) {
    error = agent.LanguageText(kMissingFieldText);
    return false;
  }
  // Checked as posted: a value of blanks is accepted here and stored empty below.
  if ((m_flags & kOptional) == 0 && value.IsEmpty()) {
    error = agent.LanguageText(kEmptyValueText);
    return false;
  }
  if (store) {
    value.Trim();
    m_compareValue = value;
    const int op = IntegerValue(operation);
    if (op >= kEqual && op <= kLessOrEqual) m_operation = static_cast<uint16_t>(op);
    if (!fixedType) {
      const int t = IntegerValue(type);
      if (t >= kInteger && t <= kString) m_valueType = static_cast<uint16_t>(t);
    }
  }
  return true;
}

bool TValueComparison::Compare(const TString& returned, int type) {
  if (m_compareValue.IsEmpty()) return true;
  if (type == kStoredType) type = m_valueType;
  switch (type) {
    case kInteger:
      return CompareNumbers(IntegerOf(returned), IntegerOf(m_compareValue));
    case kFloatingPoint:
      return CompareNumbers(FloatOf(returned), FloatOf(m_compareValue));
    case kString: {
      const bool equal = returned == m_compareValue;
      if (m_operation == kEqual) {
        if (equal) return true;
        m_message = TString::Formatted(
            "Returned string \"%s\" is not identical to compare value \"%s\"", returned.CStr(),
            m_compareValue.CStr());
        return false;
      }
      if (m_operation == kNotEqual) {
        if (!equal) return true;
        m_message = TString::Formatted("Returned string \"%s\" is equal to compare value \"%s\"",
                                       returned.CStr(), m_compareValue.CStr());
        return false;
      }
      return false;
    }
    default:
      return false;
  }
}

TString TValueComparison::FormatNumber(double value) {
  TString text = TString::Formatted("%.6f", value);
  std::string digits(text.View());
  if (digits.find('.') != std::string::npos) {
    while (digits.back() == '0') digits.pop_back();
    if (digits.back() == '.') digits.pop_back();
  }
  if (digits == "-0") digits = "0";
  return TString(digits);
}

TString TValueComparison::NumberWithUnit(double value, const TString& unit) {
  TString text = FormatNumber(value);
  if (!unit.IsEmpty()) {
    text += " ";
    text += unit;
  }
  return text;
}

bool TValueComparison::CompareNumbers(double returned, double compare) {
  // The numbers enter the message as texts, without padding zeros.
  const TString returnedText = FormatNumber(returned);
  const TString compareText = FormatNumber(compare);
  const char* const r = returnedText.CStr();
  const char* const c = compareText.CStr();
  switch (m_operation) {
    case kEqual:
      if (returned == compare) return true;
      m_message = TString::Formatted("Returned result %s is not equal to compare value %s",
                                     r, c);
      return false;
    case kNotEqual:
      if (returned != compare) return true;
      m_message = TString::Formatted("Returned result %s is equal to compare value %s", r, c);
      return false;
    case kGreater:
      if (returned > compare) return true;
      m_message = TString::Formatted("Returned result %s is less or equal to compare value %s",
                                     r, c);
      return false;
    case kLess:
      if (returned < compare) return true;
      m_message = TString::Formatted(
          "Returned result %s is greater or equal to compare value %s", r, c);
      return false;
    case kGreaterOrEqual:
      if (returned >= compare) return true;
      m_message = TString::Formatted("Returned result %s is less than compare value %s",
                                     r, c);
      return false;
    case kLessOrEqual:
      if (returned <= compare) return true;
      m_message = TString::Formatted("Returned result %s is greater than compare value %s",
                                     r, c);
      return false;
    default:
      return false;
  }
}

}  // namespace ov
