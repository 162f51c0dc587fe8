#include "model/TAlarmAction.h"

#include <gtest/gtest.h>

#include "foundation/TIdCounter.h"
#include "testing/TestDataFile.h"
#include "testing/TestFiles.h"

namespace ov {
namespace {

using testfiles::TempDir;

TEST(TAlarmActionTest, ConstructorDefaults) {
  TAlarmAction action;
  EXPECT_EQ(action.GetPosition(), 0u);
  EXPECT_EQ(action.GetSnmpSyntax(), 1u);
  EXPECT_EQ(action.GetMailToGroup(), 1);
  EXPECT_EQ(action.GetShortMessage(), 0);
  EXPECT_EQ(action.GetRetryCount(), 0);
  EXPECT_EQ(action.GetId(), 0u);
  EXPECT_TRUE(action.GetHost().IsEmpty());
}

TEST(TAlarmActionTest, TypeNames) {
  static const struct {
    uint32_t type;
    const char* name;
  } kCases[] = {
      {0, ""},
      {1, "Send mail"},
      {4, "Execute command via SSH2/Telnet"},
      {14, "Send Wake-On-LAN packet"},
      {16, ""},
      {17, "SNMP Set"},
      {19, "HTTP GET/POST request"},
      {21, "Refresh agent uptime statistics with data from"},
      {22, ""},
      {0xFFFFFFFFu, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(ActionTypeName(c.type), c.name);
  }
}

// Every key is written in its fixed order, whatever the type. (Lengths count the cipher
// blocks: 8 bytes for a number, 16 for a short text with its length word.)
TEST(TAlarmActionTest, BlockLayoutIsFixed) {
  TempDir dir;
  TAlarmAction action;
  action.SetType(TAlarmAction::kSendMail);
  action.SetUser("ab");
  testfiles::WriteDataFile(dir.Path("a.kvd"), [&](TDataFile& file) { action.Save(file); });
  TDataFile file;
  ASSERT_TRUE(testfiles::OpenAtEntry(file, dir.Path("a.kvd"), "TAVRIX_AA"));
  EXPECT_EQ(file.GetDataLength(), 0u);
  EXPECT_EQ(testfiles::BlockLayout(file),
            "AA_POSITION:8,AA_MAIL:8,AA_TOOPERATOR:8,AA_TOGROUP:8,AA_ID:8,AA_USER:16,AA_PASS:16,"
            "AA_HOST:16,AA_PORT:8,AA_TYPE:8,AA_MAIL_EXTRA:16,AA_LOGNAME:16,AA_FILENAME:16,AA_NET:8,"
            "AA_SHORTMSG:8,AA_SMS:8,AA_SERVICE:8,AA_TELNET:8,AA_SERVICE_HM:16,AA_SERVICE_SN:16,"
            "AA_REBOOT:8,AA_EXECUTE:16,AA_EXECUTEP:16,AA_PGRECIP:16,AA_MAC:16,AA_RETRYC:8,"
            "AA_RETRYDLY:8,AA_PROXY:16,AA_PROXYPORT:8,AA_SNMP_VAL:16,AA_SNMP_COM:16,AA_SNMP_OID:16,"
            "AA_SNMP_SYN:8,AA_HTTP_URL:16,AA_HTTP_SSL:8,AA_HTTP_RTY:8");
}

TEST(TAlarmActionTest, RoundTripKeepsEveryField) {
  TempDir dir;
  TAlarmAction action;
  action.SetType(19);
  action.SetRequestType(2);
  action.SetPosition(3);
  action.SetSnmpSyntax(2);
  action.SetShortMessage(1);
  action.SetMailToGroup(0);
  action.SetTelnet(1);
  action.SetNetFlag(1);
  action.SetSmsToGroup(1);
  action.SetToOperatorOnDuty(1);
  action.SetPageGateToGroup(1);
  action.SetServiceFlag(1);
  action.SetProxy("proxy.example");
  action.SetPageGateRecipient("pg");
  action.SetServiceHost("svchost");
  action.SetServiceName("spooler");
  action.SetUser("root");
  action.SetPassword("s3cret");
  action.SetHost("10.0.0.1");
  action.SetFileName("backup.evt");
  action.SetLogName("System");
  action.SetMac("00:11:22:33:44:55");
  action.SetSnmpOid("1.3.6.1.2.1.1.5.0");
  action.SetSnmpValue("42");
  action.SetSnmpCommunity("private");
  action.SetHttpUrl("http://example/x");
  action.SetHttps(1);
  action.SetRetryCount(5);
  action.SetRetryDelay(7);
  action.SetPort(8080);
  action.SetProxyPort(3128);
  action.SetReboot(1);
  action.SetExecute("/bin/true");
  action.SetExecuteParameters("a=b");
  action.SetExtraRecipients("x@example");
  action.SetId(77);
  const std::string first = dir.Path("first.kvd");
  testfiles::WriteDataFile(first, [&](TDataFile& file) { action.Save(file); });

  TAlarmAction loaded;
  TDataFile in;
  ASSERT_TRUE(testfiles::OpenAtEntry(in, first, "TAVRIX_AA"));
  loaded.Load(in);
  EXPECT_EQ(loaded.GetType(), 19u);
  EXPECT_EQ(loaded.GetRequestType(), 2u);
  EXPECT_EQ(loaded.GetPosition(), 3u);
  EXPECT_EQ(loaded.GetSnmpSyntax(), 2u);
  EXPECT_EQ(loaded.GetMailToGroup(), 0);
  EXPECT_EQ(loaded.GetPassword(), "s3cret");
  EXPECT_EQ(loaded.GetMac(), "00:11:22:33:44:55");
  EXPECT_EQ(loaded.GetRetryDelay(), 7);
  EXPECT_EQ(loaded.GetPort(), 8080);
  EXPECT_EQ(loaded.GetProxyPort(), 3128);
  EXPECT_EQ(loaded.GetExtraRecipients(), "x@example");
  EXPECT_EQ(loaded.GetId(), 77u);
  // Saving what was loaded gives the same bytes: no field is lost or changed.
  const std::string second = dir.Path("second.kvd");
  testfiles::WriteDataFile(second, [&](TDataFile& file) { loaded.Save(file); });
  EXPECT_EQ(testfiles::ReadBytes(first), testfiles::ReadBytes(second));
}

// Missing keys keep the defaults; keys no field bears are skipped.
TEST(TAlarmActionTest, LoadSkipsUnknownAndKeepsDefaults) {
  TempDir dir;
  testfiles::WriteDataFile(dir.Path("a.kvd"), [](TDataFile& file) {
    file.BeginEntry("TAVRIX_AA");
    file.EndEntry(0, 0);
    file.BeginSubDir();
    const uint32_t type = 2;
    file.BeginEntry("AA_FUTURE");
    file.GetFile()->WriteString("ignored");
    file.EndEntry(0, 0);
    file.BeginEntry("AA_TYPE");
    file.GetFile()->WriteLong(&type);
    file.EndEntry(0, 0);
    file.EndSubDir();
  });
  TAlarmAction action;
  TDataFile in;
  ASSERT_TRUE(testfiles::OpenAtEntry(in, dir.Path("a.kvd"), "TAVRIX_AA"));
  action.Load(in);
  EXPECT_EQ(action.GetType(), 2u);
  EXPECT_EQ(action.GetSnmpSyntax(), 1u);
  EXPECT_EQ(action.GetMailToGroup(), 1);
}

}  // namespace
}  // namespace ov
