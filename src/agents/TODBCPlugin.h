// TODBCPlugin: tests a database through an ODBC data source of the server's odbc.ini. It logs
// on with the data source name and the agent's user name and password, optionally runs a
// query on a forward-only, read-only cursor, stores the first column of the first row as
// statistics parameter 17 and compares it with the operator's compare value. Without a query
// it is a pure connection test. One thread at a time, like every agent.
#pragma once

#include <chrono>
#include <cstdint>

#include "agents/TValueComparison.h"
#include "core/TTavrixPlugin.h"
#include "foundation/TString.h"

namespace ov {

class TODBCPlugin : public TTavrixPlugin {
  OV_DECLARE_CLASS(TODBCPlugin, "TTavrixPlugin")

 public:
  static constexpr uint8_t kValueParameter = 17;
  static constexpr uint32_t kValueParameterFlags = 4;
  // Language texts.
  static constexpr uint32_t kNoConnectionText = 11;
  static constexpr uint32_t kEmptyDataSourceText = 12;
  static constexpr uint32_t kDataSourceLabelText = 81;
  static constexpr uint32_t kMissingFieldText = 123;
  static constexpr uint32_t kDataSourceHelpText = 147;
  static constexpr uint32_t kDescriptionText = 210;
  static constexpr uint32_t kPageTitleText = 257;
  static constexpr uint32_t kNoValueText = 493;
  // Settings keys, in the order they are written (the comparison's four follow).
  static constexpr const char* kQueryKey = "ODBC_SQLQ";
  static constexpr const char* kFailNoRowsKey = "ODBC_FNR";
  // The no-value marker of the statistics.
  static constexpr float kNoValue = -10000.0f;
  // A statement may run this long.
  static constexpr std::chrono::seconds kQueryTimeout{30};

  TODBCPlugin();

  bool Test(bool regular) override;
  // The test waits inside the ODBC driver: on a small pool of threads of its own.
  TTestPool GetTestPool() const override { return TTestPool::kDatabase; }
  void LoadSettings(TDataFile* file, const TString& key) override;
  void SaveSettings(TDataFile* file) override;
  void CopyFrom(const TTavrixPlugin& other) override;
  void AttachStatistics(bool spreadFirstTest) override;
  void BuildPropertiesPage(TPropertyPageList* pages) override;
  bool ParsePropertiesPage(const TPropertyRecord& form, TString& error, bool store) override;

  TString GetQuery() const { return m_query; }
  void SetQuery(const TString& query) { m_query = query; }
  bool GetFailIfNoRows() const { return m_failIfNoRows != 0; }
  void SetFailIfNoRows(bool on) { m_failIfNoRows = on ? 1 : 0; }
  TValueComparison& GetComparison() { return m_comparison; }
  const TValueComparison& GetComparison() const { return m_comparison; }

 private:
  // Adds (now, value) to parameter 17's store; a string's value is stored as 1.0.
  void StoreValue(float value, int valueType);
  bool Fail(bool regular, const TString& text);

  TString m_query;
  TValueComparison m_comparison;
  uint8_t m_failIfNoRows = 0;
};

}  // namespace ov
