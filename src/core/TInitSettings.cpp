#include "core/TInitSettings.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace ov {

namespace {

bool IsDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The value of a whole number of at most `digits` digits in [min, max]; false for anything
// else (a sign, blanks inside, a unit).
bool ReadNumber(std::string_view text, size_t digits, int64_t min, int64_t max, int64_t& value) {
  if (!IsDigits(text) || text.size() > digits) return false;
  int64_t number = 0;
  for (char c : text) number = number * 10 + (c - '0');
  if (number < min || number > max) return false;
  value = number;
  return true;
}

bool IsSwitchedOn(TString text) {
  text.MakeLower();
  return text == "1" || text == "yes" || text == "on" || text == "true";
}

}  // namespace

// One row per key: its name, the field it fills, its one default and its range.
struct TInitSettingsTable {
  struct TTextKey {
    const char* name;
    TString TInitSettings::*field;
    const char* fallback;
  };
  struct TFlagKey {
    const char* name;
    bool TInitSettings::*field;
    bool fallback;
  };
  struct TSecondsKey {
    const char* name;
    std::chrono::seconds TInitSettings::*field;
    std::chrono::seconds fallback;
    std::chrono::seconds min;
    std::chrono::seconds max;
  };
  struct TPortKey {
    const char* name;
    uint16_t TInitSettings::*field;
    bool TInitSettings::*given;
    uint16_t fallback;
  };

  static constexpr std::array<TTextKey, 10> kTexts = {{
      {TInitSettings::kAdminPasswordKey, &TInitSettings::m_adminPassword, "Bexlo"},
      {TInitSettings::kServiceProviderRecipientKey, &TInitSettings::m_serviceProviderRecipient,
       ""},
      {TInitSettings::kDebugMailRecipientKey, &TInitSettings::m_debugMailRecipient, ""},
      {TInitSettings::kDebugMailConfirmationKey, &TInitSettings::m_debugMailConfirmation, ""},
      {TInitSettings::kUpdateHostKey, &TInitSettings::m_updateHost, ""},
      {TInitSettings::kDataFileKeyKey, &TInitSettings::m_dataFileKey, ""},
      {TInitSettings::kHttpCaFileKey, &TInitSettings::m_httpCaFile, ""},
      {TInitSettings::kTipFeedbackUrlKey, &TInitSettings::m_tipFeedbackUrl, ""},
      {TInitSettings::kTipTutorialsUrlKey, &TInitSettings::m_tipTutorialsUrl, ""},
      {TInitSettings::kWebServerHostNamesKey, &TInitSettings::m_webServerHostNames, ""},
  }};
  static constexpr std::array<TFlagKey, 2> kFlags = {{
      {TInitSettings::kServiceProviderReportKey, &TInitSettings::m_serviceProviderReport, false},
      {TInitSettings::kSshLegacyAlgorithmsKey, &TInitSettings::m_sshLegacyAlgorithms, false},
  }};
  static constexpr std::array<TSecondsKey, 1> kSeconds = {{
      {TInitSettings::kConnectTimeoutKey, &TInitSettings::m_connectTimeout,
       TInitSettings::kDefaultConnectTimeout, std::chrono::seconds(1), std::chrono::seconds(600)},
  }};
  static constexpr std::array<TPortKey, 2> kPorts = {{
      {TInitSettings::kWebServerPortKey, &TInitSettings::m_webServerPort,
       &TInitSettings::m_webServerPortGiven, 8080},
      {TInitSettings::kSnmpTrapPortKey, &TInitSettings::m_snmpTrapPort,
       &TInitSettings::m_snmpTrapPortGiven, 162},
  }};

  struct TNumberKey {
    const char* name;
    int64_t TInitSettings::*field;
    int64_t fallback;
    int64_t min;
    int64_t max;
  };
  static constexpr std::array<TNumberKey, 6> kNumbers = {{
      {TInitSettings::kSshMaxOutputKey, &TInitSettings::m_sshMaxOutput, 1024 * 1024, 1,
       1024 * 1024 * 1024},
      {TInitSettings::kSyslogMaxMessagesKey, &TInitSettings::m_syslogMaxMessages, 10000, 1,
       10000000},
      {TInitSettings::kSnmpTrapMaxKey, &TInitSettings::m_snmpTrapMax, 10000, 1, 1000000},
      {TInitSettings::kHttpMaxBodyKey, &TInitSettings::m_httpMaxBody, 8 * 1024 * 1024, 1,
       1024 * 1024 * 1024},
      // Up to the web server's 256 connections in all.
      {TInitSettings::kWebServerMaxConnectionsPerAddressKey,
       &TInitSettings::m_webServerMaxConnectionsPerAddress, 16, 1, 256},
      // 0: sized to the machine when the workers are made.
      {TInitSettings::kTestThreadsKey, &TInitSettings::m_testThreads, 0, 0, 4096},
  }};

  static void Fill(TInitSettings& settings, const TKeyValueFile* file) {
    // The file keeps no pair with an empty value: empty and absent are one case.
    auto value = [file](const char* name) { return file ? file->GetValue(name) : TString(); };
    for (const TTextKey& key : kTexts) {
      const TString text = value(key.name);
      settings.*key.field = text.IsEmpty() ? TString(key.fallback) : text;
    }
    for (const TFlagKey& key : kFlags) {
      const TString text = value(key.name);
      settings.*key.field = text.IsEmpty() ? key.fallback : IsSwitchedOn(text);
    }
    for (const TSecondsKey& key : kSeconds) {
      int64_t number = 0;
      settings.*key.field =
          ReadNumber(value(key.name).View(), 4, key.min.count(), key.max.count(), number)
              ? std::chrono::seconds(number)
              : key.fallback;
    }
    for (const TNumberKey& key : kNumbers) {
      int64_t number = 0;
      settings.*key.field =
          ReadNumber(value(key.name).View(), 10, key.min, key.max, number) ? number : key.fallback;
    }
    for (const TPortKey& key : kPorts) {
      const TString text = value(key.name);
      int64_t number = 0;
      settings.*key.field =
          ReadNumber(text.View(), 5, 0, 65535, number) ? static_cast<uint16_t>(number) : key.fallback;
      settings.*key.given = !text.IsEmpty();
    }
    for (int n = 1; n <= TInitSettings::kComPortCount; ++n) {
      const TString text = value(TString::Formatted(TInitSettings::kComPortKeyFormat, n));
      settings.m_comPortDevices[n - 1] =
          text.IsEmpty() ? TInitSettings::DefaultComPortDevice(n) : text;
    }
  }
};

TString TInitSettings::GetComPortDevice(int n) const {
  return n >= 1 && n <= kComPortCount ? m_comPortDevices[n - 1] : TString();
}

TString TInitSettings::DefaultComPortDevice(int n) {
  return n >= 1 && n <= kComPortCount ? TString::Formatted("/dev/ttyS%d", n - 1) : TString();
}

TInitSettings::TInitSettings() { TInitSettingsTable::Fill(*this, nullptr); }

TInitSettings::TInitSettings(const TKeyValueFile& file) { TInitSettingsTable::Fill(*this, &file); }

TInitSettings TInitSettings::Load(const TString& path) {
  TKeyValueFile file;
  file.Load(path.CStr());
  return TInitSettings(file);
}

}  // namespace ov
