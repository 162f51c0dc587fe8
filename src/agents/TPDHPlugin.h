// TPDHPlugin: reads one performance counter (object, counter, instance) of the owner's host,
// divides it by a factor, stores the result and compares it with a configured value by one
// of its own six operations. Made by class name; like every agent, one thread at a time (a
// test runs on its own working copy).
#pragma once

#include <cstdint>

#include "agents/THostResourcePlugin.h"
#include "foundation/TString.h"

namespace ov {

class TPDHPlugin : public THostResourcePlugin {
  OV_DECLARE_CLASS(TPDHPlugin, "TTavrixPlugin")

 public:
  static constexpr uint8_t kParameter = 15;
  // The stored operations.
  enum : uint32_t {
    kEqual = 0,
    kNotEqual = 1,
    kGreater = 2,
    kLess = 3,
    kGreaterOrEqual = 4,
    kLessOrEqual = 5
  };
  // Language texts.
  static constexpr uint32_t kEqualFailedText = 70;  // 70 to 75 by operation
  static constexpr uint32_t kValueLabel = 250;
  static constexpr uint32_t kValueHelp = 251;
  static constexpr uint32_t kOperationLabel = 252;
  static constexpr uint32_t kOperationHelp = 253;
  static constexpr uint32_t kValueEmptyText = 255;
  static constexpr uint32_t kDescriptionText = 471;
  static constexpr uint32_t kFailureFormat = 474;
  static constexpr uint32_t kValueText = 475;
  static constexpr uint32_t kObjectEmptyText = 476;
  static constexpr uint32_t kCounterEmptyText = 477;
  static constexpr uint32_t kObjectLabel = 479;
  static constexpr uint32_t kObjectHelp = 480;
  static constexpr uint32_t kCounterLabel = 481;
  static constexpr uint32_t kCounterHelp = 482;
  static constexpr uint32_t kInstanceLabel = 483;
  static constexpr uint32_t kInstanceHelp = 484;
  static constexpr uint32_t kUnitLabel = 485;
  static constexpr uint32_t kUnitHelp = 486;
  static constexpr uint32_t kPageTitle = 534;
  static constexpr uint32_t kFactorLabel = 551;
  static constexpr uint32_t kFactorHelp = 552;
  static constexpr const char* kFactorEmptyText = "Divisor cannot be empty";

  TPDHPlugin();

  bool Test(bool regular) override;
  void LoadSettings(TDataFile* file, const TString& key) override;
  void SaveSettings(TDataFile* file) override;
  void BuildPropertiesPage(TPropertyPageList* pages) override;
  bool ParsePropertiesPage(const TPropertyRecord& form, TString& error, bool store) override;
  void CopyFrom(const TTavrixPlugin& other) override;
  uint32_t GetSize() const override;
  void AttachStatistics(bool spreadFirstTest) override;

  // Whether the value passes the operation against the compare value; an operation above
  // the last one tests for "not equal" (as an edited settings file may hold).
  static bool Compare(uint32_t operation, float value, float compareValue);

  const TString& GetObject() const { return m_object; }
  void SetObject(const TString& text) { m_object = text; }
  const TString& GetCounter() const { return m_counter; }
  void SetCounter(const TString& text) { m_counter = text; }
  const TString& GetInstance() const { return m_instance; }
  void SetInstance(const TString& text) { m_instance = text; }
  const TString& GetCompareValue() const { return m_compareValue; }
  void SetCompareValue(const TString& text) { m_compareValue = text; }
  uint32_t GetOperation() const { return m_operation; }
  void SetOperation(uint32_t operation) { m_operation = operation; }
  const TString& GetUnit() const { return m_unit; }
  void SetUnit(const TString& text) { m_unit = text; }
  float GetFactor() const { return m_factor; }
  void SetFactor(float factor) { m_factor = factor; }

 protected:
  double GetStatisticsThreshold() const override;

 private:
  void ApplyStatisticsUnit();

  TString m_object;
  TString m_counter;
  TString m_instance;
  TString m_compareValue;
  uint32_t m_operation = kNotEqual;
  TString m_unit;
  float m_factor = 1.0f;
};

}  // namespace ov
