// TValueComparison: the compare-value option of the agents whose test returns a value. The
// agent embeds one, forwards its settings, copy and form calls to it and asks Compare after
// each test whether the returned value passes; a failure leaves its text in GetMessage.
// Integers compare as signed 64-bit values. Lives inside its agent: one thread at a time.
#pragma once

#include <cstdint>

#include "foundation/TString.h"

namespace ov {

class TDataFile;
class TPropertyPageList;
class TPropertyRecord;
class TTavrixPlugin;

class TValueComparison {
 public:
  // Flag bits: the compare value may be empty; the agent fixes the value type (no form field).
  static constexpr uint16_t kOptional = 0x01;
  static constexpr uint16_t kFixedType = 0x02;
  // Value types.
  static constexpr int kInteger = 1;
  static constexpr int kFloatingPoint = 2;
  static constexpr int kString = 3;
  // Operations.
  static constexpr int kEqual = 0;
  static constexpr int kNotEqual = 1;
  static constexpr int kGreater = 2;
  static constexpr int kLess = 3;
  static constexpr int kGreaterOrEqual = 4;
  static constexpr int kLessOrEqual = 5;
  // Compare's type argument for the stored value type.
  static constexpr int kStoredType = -1;
  // Language texts of the form.
  static constexpr uint32_t kMissingFieldText = 123;
  static constexpr uint32_t kEmptyValueText = 255;
  // Settings keys, in the order they are written.
  static constexpr const char* kValueKey = "VC_COMPVAL";
  static constexpr const char* kOperationKey = "VC_COMPOP";
  static constexpr const char* kVarianceKey = "VC_VARIANCE";
  static constexpr const char* kTypeKey = "VC_COMPMODE";

  TValueComparison() = default;

  // A measured number as texts show it: up to six decimals, without trailing zeros (an
  // integer has none), never "-0".
  static TString FormatNumber(double value);
  // The number and, when there is one, its unit after a blank ("42", "1.5 ms").
  static TString NumberWithUnit(double value, const TString& unit);

  uint16_t GetFlags() const { return m_flags; }
  void SetFlags(uint16_t flags) { m_flags = flags; }
  TString GetMessage() const { return m_message; }
  TString GetCompareValue() const { return m_compareValue; }
  void SetCompareValue(const TString& value) { m_compareValue = value; }
  uint16_t GetValueType() const { return m_valueType; }
  void SetValueType(uint16_t type) { m_valueType = type; }
  uint16_t GetOperation() const { return m_operation; }
  void SetOperation(uint16_t operation) { m_operation = operation; }
  uint32_t GetVariance() const { return m_variance; }
  void SetVariance(uint32_t variance) { m_variance = variance; }

  void CopyFrom(const TValueComparison& other);
  // Reads the entry at which the file stopped when key is one of the four keys; true then.
  bool LoadSettings(const TString& key, TDataFile* file);
  // Writes the four keys as further entries of the agent's block.
  void SaveSettings(TDataFile* file) const;
  // Appends the page "Comparison"; labels of language texts come from the agent.
  void BuildPropertiesPage(TPropertyPageList* pages) const;
  // Checks (store false) or stores (store true) the page's fields; false with the agent's
  // language text in error.
  bool ParsePropertiesPage(const TPropertyRecord& form, TString& error, bool store,
                           const TTavrixPlugin& agent);
  // Whether the returned text passes under the operation; type kStoredType uses the stored
  // value type. An empty compare value passes. A failure sets the message, except for a type
  // or operation that cannot compare at all.
  bool Compare(const TString& returned, int type = kStoredType);

 private:
  bool CompareNumbers(double returned, double compare);

  uint16_t m_flags = 0;
  TString m_message;
  TString m_compareValue;
  uint16_t m_valueType = kInteger;
  uint16_t m_operation = kNotEqual;
  uint32_t m_variance = 0;
};

}  // namespace ov
