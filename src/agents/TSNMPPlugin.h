// TSNMPPlugin: reads one SNMP value of the owner host, or two that it combines with one
// arithmetic operation, divides the result by a divisor, stores it as statistics parameter 13
// and compares it with the operator's compare value. Counters become rates per second, from
// references that live only in memory and come back from each test's working copy. Each test
// opens a short-lived SNMP session of its own and runs in steps: a get's answer (or the time of
// its next try) is waited for on the shared readiness loop with no thread. One thread at a
// time, like every agent.
#pragma once

#include <cstdint>
#include <memory>

#include "agents/TValueComparison.h"
#include "core/TTavrixPlugin.h"
#include "foundation/TString.h"

namespace ov {

class TSnmpManager;

class TSNMPPlugin : public TTavrixPlugin {
  OV_DECLARE_CLASS(TSNMPPlugin, "TTavrixPlugin")

 public:
  static constexpr uint8_t kValueParameter = 13;
  // The value series needs the status series beside it.
  static constexpr uint32_t kValueParameterFlags = 0x04;
  // Combine operations.
  static constexpr uint32_t kMultiply = 1;
  static constexpr uint32_t kDivide = 2;
  static constexpr uint32_t kSubtract = 3;
  static constexpr uint32_t kAdd = 4;
  // Language texts.
  static constexpr uint32_t kMissingFieldText = 123;
  static constexpr uint32_t kDescriptionText = 288;
  static constexpr uint32_t kEmptyOidText = 291;
  static constexpr uint32_t kEmptyCommunityText = 292;
  static constexpr uint32_t kCommunityLabelText = 293;
  static constexpr uint32_t kCommunityHelpText = 294;
  static constexpr uint32_t kOidLabelText = 295;
  static constexpr uint32_t kPageTitleText = 297;
  static constexpr uint32_t kResultText = 383;
  static constexpr uint32_t kNoSessionText = 393;
  static constexpr uint32_t kUnitLabelText = 395;
  static constexpr uint32_t kUnitHelpText = 396;
  static constexpr uint32_t kOperationLabelText = 543;
  static constexpr uint32_t kOperationHelpText = 544;
  static constexpr uint32_t kDivisorLabelText = 545;
  static constexpr uint32_t kDivisorHelpText = 546;
  static constexpr uint32_t kMixedTypesText = 548;
  static constexpr uint32_t kUnsupportedTypeText = 549;
  static constexpr uint32_t kTextResultText = 550;
  // Settings keys, in the order they are written (the comparison's four follow); the two
  // older keys are only read.
  static constexpr const char* kOidKey = "SNMP_OID";
  static constexpr const char* kOid2Key = "SNMP_OID2";
  static constexpr const char* kDivisorKey = "SNMP_DIV";
  static constexpr const char* kCombineKey = "SNMP_KOMB";
  static constexpr const char* kUnitKey = "SNMP_UNIT";
  static constexpr const char* kOldOperationKey = "SNMP_OP";
  static constexpr const char* kOldCompareKey = "SNMP_COMP";
  // The no-value marker of the statistics.
  static constexpr float kNoValue = -10000.0f;
  // A text value longer than this shows only its end in the result.
  static constexpr int kShownTextLength = 100;

  TSNMPPlugin();
  ~TSNMPPlugin() override;

  // The steps below, on this thread.
  bool Test(bool regular) override;
  // Each get a wait; an interface's OID ("OID@Interface") is a walk, read within a step.
  TTestStep BeginTest(bool regular, const TResume& resume) override;
  TTestStep ContinueTest(bool regular, const TResume& resume) override;
  // The steps (and the interface walks) run on a small pool of threads of their own.
  TTestPool GetTestPool() const override { return TTestPool::kSnmp; }
  void LoadSettings(TDataFile* file, const TString& key) override;
  void SaveSettings(TDataFile* file) override;
  void BuildPropertiesPage(TPropertyPageList* pages) override;
  bool ParsePropertiesPage(const TPropertyRecord& form, TString& error, bool store) override;
  void CopyFrom(const TTavrixPlugin& other) override;
  void CopyStatisticsFrom(const TTavrixPlugin& other) override;
  uint32_t GetSize() const override;
  void AttachStatistics(bool spreadFirstTest) override;

  TString GetOid() const { return m_oid; }
  void SetOid(const TString& oid) { m_oid = oid; }
  TString GetOid2() const { return m_oid2; }
  void SetOid2(const TString& oid) { m_oid2 = oid; }
  uint32_t GetCombineOperation() const { return m_combineOperation; }
  void SetCombineOperation(uint32_t operation) { m_combineOperation = operation; }
  TString GetDivisor() const { return m_divisor; }
  void SetDivisor(const TString& divisor) { m_divisor = divisor; }
  TString GetUnit() const { return m_unit; }
  void SetUnit(const TString& unit) { m_unit = unit; }
  TValueComparison& GetComparison() { return m_comparison; }
  const TValueComparison& GetComparison() const { return m_comparison; }
  // The steady time in milliseconds of the rate reference; 0 while there is none.
  int64_t GetReferenceTime() const { return m_previousTime; }

  // Whether an SNMP type code is one the agent reads, and whether it is a number.
  static bool IsSupportedType(uint8_t type);
  static bool IsNumericType(uint8_t type);
  static bool IsCounterType(uint8_t type);

 private:
  // One read value: its text and SNMP type; a constant is an operand of digits only.
  struct TOperand {
    TString text;
    uint8_t type = 0;
    bool constant = false;
  };
  struct TSteps;
  bool ReadOperand(TSnmpManager& session, const TString& source, TOperand& operand);
  // Reads the operands from the steps' one on: the next get started (kWaiting), or the test
  // evaluated.
  TTestStep ReadOperands(bool regular, const TResume& resume);
  // Waits on the loop for the get's answer or its next try's time.
  TTestStep WaitForAnswer(bool regular, const TResume& resume);
  TTestStep EndSteps(bool passed);
  // The session's failure text as the result; the session closed.
  bool FailRead(bool regular);
  // The read operands combined, divided, stored and compared.
  bool Evaluate(bool regular, TOperand& a, TOperand& b, int64_t now);
  void StoreValue(float value);
  // Stores the no-value marker, sets the result text, logs it when regular; false.
  bool Fail(bool regular, const TString& text);
  // Limit value 1 of the value series: the compare value, none for a text comparison.
  double LimitValue() const;
  // The help line of an OID field: two sentences and the interface enumeration link.
  TString OidHelp(const char* firstSentence, const char* field) const;

  TValueComparison m_comparison;
  // Rate references: the counters' raw values and the steady time they were read at.
  int64_t m_previous1 = 0;
  int64_t m_previous2 = 0;
  int64_t m_previousTime = 0;
  TString m_oid;
  TString m_oid2;
  uint32_t m_combineOperation = kAdd;
  TString m_divisor = "1";
  TString m_unit;
  std::unique_ptr<TSteps> m_steps;  // the test under way
};

}  // namespace ov
