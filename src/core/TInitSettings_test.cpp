// The typed record of init.cfg: every key absent, empty, out of range, not a number and set,
// and the defaults the README documents.
#include "core/TInitSettings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>

#include "foundation/TKeyValueFile.h"
#include "testing/TTempDir.h"

namespace ov {
namespace {

using std::chrono::seconds;

TInitSettings FromText(const std::string& text) {
  TKeyValueFile file;
  file.Parse(text.c_str());
  return TInitSettings(file);
}

// What each key reads back as, written as text so one table covers every type.
std::string ValueOf(const TInitSettings& settings, const std::string& key) {
  if (key == TInitSettings::kAdminPasswordKey) return settings.GetAdminPassword().Str();
  if (key == TInitSettings::kServiceProviderReportKey) {
    return settings.IsServiceProviderReportOn() ? "on" : "off";
  }
  if (key == TInitSettings::kServiceProviderRecipientKey) {
    return settings.GetServiceProviderRecipient().Str();
  }
  if (key == TInitSettings::kConnectTimeoutKey) {
    return std::to_string(settings.GetConnectTimeout().count()) + "s";
  }
  if (key == TInitSettings::kDebugMailRecipientKey) return settings.GetDebugMailRecipient().Str();
  if (key == TInitSettings::kDebugMailConfirmationKey) {
    return settings.GetDebugMailConfirmation().Str();
  }
  if (key == TInitSettings::kUpdateHostKey) return settings.GetUpdateHost().Str();
  if (key == TInitSettings::kDataFileKeyKey) return settings.GetDataFileKey().Str();
  if (key == TInitSettings::kWebServerPortKey) {
    return std::to_string(settings.GetWebServerPort()) +
           (settings.HasWebServerPort() ? " given" : "");
  }
  if (key == TInitSettings::kSshLegacyAlgorithmsKey) {
    return settings.AreSshLegacyAlgorithmsOn() ? "on" : "off";
  }
  if (key == TInitSettings::kSshMaxOutputKey) return std::to_string(settings.GetSshMaxOutput());
  if (key == TInitSettings::kSyslogMaxMessagesKey) {
    return std::to_string(settings.GetSyslogMaxMessages());
  }
  if (key == TInitSettings::kSnmpTrapPortKey) return std::to_string(settings.GetSnmpTrapPort());
  if (key == TInitSettings::kSnmpTrapMaxKey) return std::to_string(settings.GetSnmpTrapMax());
  if (key == TInitSettings::kHttpMaxBodyKey) return std::to_string(settings.GetHttpMaxBody());
  if (key == TInitSettings::kHttpCaFileKey) return settings.GetHttpCaFile().Str();
  if (key == TInitSettings::kTestThreadsKey) return std::to_string(settings.GetTestThreads());
  if (key == TInitSettings::kWebServerMaxConnectionsPerAddressKey) {
    return std::to_string(settings.GetWebServerMaxConnectionsPerAddress());
  }
  if (key == TInitSettings::kTipFeedbackUrlKey) return settings.GetTipFeedbackUrl().Str();
  if (key == TInitSettings::kTipTutorialsUrlKey) return settings.GetTipTutorialsUrl().Str();
  if (key == TInitSettings::kWebServerHostNamesKey) return settings.GetWebServerHostNames().Str();
  for (int n = 1; n <= TInitSettings::kComPortCount; ++n) {
    if (key == "com" + std::to_string(n)) return settings.GetComPortDevice(n).Str();
  }
  ADD_FAILURE() << "no reader for " << key;
  return {};
}

TEST(TInitSettingsTest, EveryKeyAbsentEmptyOutOfRangeNotANumberAndSet) {
  static const struct {
    const char* key;
    const char* line;  // null: the key is absent
    const char* expected;
  } kCases[] = {
      // admin_password: text, default "Bexlo".
      {"admin_password", nullptr, "Bexlo"},
      {"admin_password", "admin_password=", "Bexlo"},
      {"admin_password", "admin_password=   ", "Bexlo"},
      {"admin_password", "admin_password = s3cret ", "s3cret"},
      {"admin_password", "ADMIN_PASSWORD=Upper", "Upper"},
      // service_provider_report: switch, off by default.
      {"service_provider_report", nullptr, "off"},
      {"service_provider_report", "service_provider_report=", "off"},
      {"service_provider_report", "service_provider_report=2", "off"},
      {"service_provider_report", "service_provider_report=maybe", "off"},
      {"service_provider_report", "service_provider_report=1", "on"},
      {"service_provider_report", "service_provider_report=YES", "on"},
      {"service_provider_report", "service_provider_report=On", "on"},
      {"service_provider_report", "service_provider_report=true", "on"},
      // service_provider_recipient: text, empty by default.
      {"service_provider_recipient", nullptr, ""},
      {"service_provider_recipient", "service_provider_recipient=", ""},
      {"service_provider_recipient", "service_provider_recipient=sp@example.com",
       "sp@example.com"},
      // connect_timeout: seconds, 1 to 600, default 21.
      {"connect_timeout", nullptr, "21s"},
      {"connect_timeout", "connect_timeout=", "21s"},
      {"connect_timeout", "connect_timeout=0", "21s"},
      {"connect_timeout", "connect_timeout=601", "21s"},
      {"connect_timeout", "connect_timeout=99999", "21s"},
      {"connect_timeout", "connect_timeout=-5", "21s"},
      {"connect_timeout", "connect_timeout=5s", "21s"},
      {"connect_timeout", "connect_timeout=1 0", "21s"},
      {"connect_timeout", "connect_timeout=ten", "21s"},
      {"connect_timeout", "connect_timeout=1", "1s"},
      {"connect_timeout", "connect_timeout = 45", "45s"},
      {"connect_timeout", "connect_timeout=600", "600s"},
      // debug_mail_recipient and debug_mail_confirmation: text, empty by default.
      {"debug_mail_recipient", nullptr, ""},
      {"debug_mail_recipient", "debug_mail_recipient=", ""},
      {"debug_mail_recipient", "debug_mail_recipient=dev@example.com", "dev@example.com"},
      {"debug_mail_confirmation", nullptr, ""},
      {"debug_mail_confirmation", "debug_mail_confirmation=", ""},
      {"debug_mail_confirmation", "debug_mail_confirmation=ops", "ops"},
      // update_host: text, empty by default.
      {"update_host", nullptr, ""},
      {"update_host", "update_host=", ""},
      {"update_host", "update_host=updates.example.com:8080", "updates.example.com:8080"},
      // datafile_key: text (its form is the file key's to check), empty by default.
      {"datafile_key", nullptr, ""},
      {"datafile_key", "datafile_key=", ""},
      {"datafile_key", "datafile_key=0123456789abcdeffedcba9876543210",
       "0123456789abcdeffedcba9876543210"},
      // webserver_port: port, 0 to 65535, default 8080.
      {"webserver_port", nullptr, "8080"},
      {"webserver_port", "webserver_port=", "8080"},
      {"webserver_port", "webserver_port=65536", "8080 given"},
      {"webserver_port", "webserver_port=99999999999", "8080 given"},
      {"webserver_port", "webserver_port=80a", "8080 given"},
      {"webserver_port", "webserver_port=8 0", "8080 given"},
      {"webserver_port", "webserver_port=-81", "8080 given"},
      {"webserver_port", "webserver_port=0", "0 given"},
      {"webserver_port", "webserver_port= 8081", "8081 given"},
      {"webserver_port", "webserver_port=65535", "65535 given"},
      // ssh_legacy_algorithms: switch, off by default.
      {"ssh_legacy_algorithms", nullptr, "off"},
      {"ssh_legacy_algorithms", "ssh_legacy_algorithms=", "off"},
      {"ssh_legacy_algorithms", "ssh_legacy_algorithms=0", "off"},
      {"ssh_legacy_algorithms", "ssh_legacy_algorithms=2", "off"},
      {"ssh_legacy_algorithms", "ssh_legacy_algorithms=1", "on"},
      {"ssh_legacy_algorithms", "ssh_legacy_algorithms=yes", "on"},
      // ssh_max_output: 1 to 1073741824 bytes, 1 MiB by default.
      {"ssh_max_output", nullptr, "1048576"},
      {"ssh_max_output", "ssh_max_output=65536", "65536"},
      {"ssh_max_output", "ssh_max_output=1", "1"},
      {"ssh_max_output", "ssh_max_output=0", "1048576"},
      {"ssh_max_output", "ssh_max_output=1073741825", "1048576"},
      {"ssh_max_output", "ssh_max_output=-5", "1048576"},
      // syslog_max_messages: 1 to 10000000 messages, 10000 by default.
      {"syslog_max_messages", nullptr, "10000"},
      {"syslog_max_messages", "syslog_max_messages=50", "50"},
      {"syslog_max_messages", "syslog_max_messages=0", "10000"},
      {"syslog_max_messages", "syslog_max_messages=10000001", "10000"},
      {"ssh_max_output", "ssh_max_output=64K", "1048576"},
      // snmptrap_port: port, 0 to 65535, default 162.
      {"snmptrap_port", nullptr, "162"},
      {"snmptrap_port", "snmptrap_port=", "162"},
      {"snmptrap_port", "snmptrap_port=16200", "16200"},
      {"snmptrap_port", "snmptrap_port=0", "0"},
      {"snmptrap_port", "snmptrap_port=65536", "162"},
      {"snmptrap_port", "snmptrap_port=x", "162"},
      // snmptrap_max: 1 to 1000000 traps, 10000 by default.
      {"snmptrap_max", nullptr, "10000"},
      {"snmptrap_max", "snmptrap_max=5", "5"},
      {"snmptrap_max", "snmptrap_max=0", "10000"},
      {"snmptrap_max", "snmptrap_max=1000001", "10000"},
      // http_max_body: 1 to 1073741824 bytes, 8 MiB by default.
      {"http_max_body", nullptr, "8388608"},
      {"http_max_body", "http_max_body=4096", "4096"},
      {"http_max_body", "http_max_body=0", "8388608"},
      {"http_max_body", "http_max_body=1073741825", "8388608"},
      // webserver_max_connections_per_address: 1 to 256 connections, 16 by default.
      {"webserver_max_connections_per_address", nullptr, "16"},
      {"webserver_max_connections_per_address", "webserver_max_connections_per_address=64",
       "64"},
      {"webserver_max_connections_per_address", "webserver_max_connections_per_address=256",
       "256"},
      {"webserver_max_connections_per_address", "webserver_max_connections_per_address=0", "16"},
      {"webserver_max_connections_per_address", "webserver_max_connections_per_address=257",
       "16"},
      // test_threads: 1 to 4096 threads, 0 (sized to the machine) by default.
      {"test_threads", nullptr, "0"},
      {"test_threads", "test_threads=200", "200"},
      {"test_threads", "test_threads=4097", "0"},
      {"test_threads", "test_threads=-1", "0"},
      // http_ca_file: a path, empty by default (the system's authorities).
      {"http_ca_file", nullptr, ""},
      {"http_ca_file", "http_ca_file=/etc/orvanta/ca.pem", "/etc/orvanta/ca.pem"},
      // The tips' two links: addresses, empty by default (the tip has no link).
      {"tip_feedback_url", nullptr, ""},
      {"tip_feedback_url", "tip_feedback_url=https://example.org/f", "https://example.org/f"},
      {"tip_tutorials_url", nullptr, ""},
      {"tip_tutorials_url", "tip_tutorials_url=https://example.org/t", "https://example.org/t"},
      {"snmptrap_max", "snmptrap_max=1e3", "10000"},
      // webserver_hostnames: further names of the web server, none by default.
      {"webserver_hostnames", nullptr, ""},
      {"webserver_hostnames", "webserver_hostnames=monitor.example.org, wall",
       "monitor.example.org, wall"},
      // com1 ... com8: device paths, /dev/ttyS0 ... /dev/ttyS7 by default.
      {"com1", nullptr, "/dev/ttyS0"},
      {"com1", "com1=", "/dev/ttyS0"},
      {"com1", "COM1=/dev/ttyUSB0", "/dev/ttyUSB0"},
      {"com3", "com1=/dev/ttyUSB0", "/dev/ttyS2"},
      {"com8", nullptr, "/dev/ttyS7"},
      {"com8", "com8 = /tmp/lab/A ", "/tmp/lab/A"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.key) + ": " + (c.line != nullptr ? c.line : "(absent)"));
    // Another key around it must not disturb it.
    std::string text = "# init.cfg\nother_key=1\n";
    if (c.line != nullptr) text += std::string(c.line) + "\n";
    EXPECT_EQ(ValueOf(FromText(text), c.key), c.expected);
  }
}

TEST(TInitSettingsTest, TheDocumentedDefaultsHoldWithoutAFile) {
  TTempDir root;
  const TInitSettings missing = TInitSettings::Load(TString(root.File("init.cfg")));
  const TInitSettings defaults;
  for (const TInitSettings* settings : {&missing, &defaults}) {
    EXPECT_EQ(settings->GetAdminPassword(), "Bexlo");
    EXPECT_FALSE(settings->IsServiceProviderReportOn());
    EXPECT_EQ(settings->GetServiceProviderRecipient(), "");
    EXPECT_EQ(settings->GetConnectTimeout(), seconds(21));
    EXPECT_EQ(settings->GetConnectTimeout(), TInitSettings::kDefaultConnectTimeout);
    EXPECT_EQ(settings->GetDebugMailRecipient(), "");
    EXPECT_EQ(settings->GetDebugMailConfirmation(), "");
    EXPECT_EQ(settings->GetUpdateHost(), "");
    EXPECT_EQ(settings->GetDataFileKey(), "");
    EXPECT_EQ(settings->GetWebServerPort(), 8080);
    EXPECT_FALSE(settings->HasWebServerPort());
    EXPECT_FALSE(settings->AreSshLegacyAlgorithmsOn());
    for (int n = 1; n <= TInitSettings::kComPortCount; ++n) {
      EXPECT_EQ(settings->GetComPortDevice(n).Str(), "/dev/ttyS" + std::to_string(n - 1));
    }
    EXPECT_EQ(settings->GetComPortDevice(0), "");
    EXPECT_EQ(settings->GetComPortDevice(9), "");
  }
}

TEST(TInitSettingsTest, LoadReadsTheFileOnce) {
  TTempDir root;
  std::ofstream(root.File("init.cfg")) << "connect_timeout=7\nwebserver_port=8181\n";
  const TInitSettings settings = TInitSettings::Load(TString(root.File("init.cfg")));
  // The record is a copy: a later edit of the file changes nothing in it.
  std::ofstream(root.File("init.cfg")) << "connect_timeout=9\n";
  EXPECT_EQ(settings.GetConnectTimeout(), seconds(7));
  EXPECT_EQ(settings.GetWebServerPort(), 8181);
}

}  // namespace
}  // namespace ov
