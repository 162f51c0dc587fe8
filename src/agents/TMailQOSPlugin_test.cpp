// The mail round-trip agent without mail servers: its form, its settings, the EICAR test file
// and the failures that come before anything is sent.
#include "agents/TMailQOSPlugin.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/TPropertyPageList.h"
#include "foundation/TFile.h"
#include "foundation/TPropertyRecord.h"
#include "testing/TAgentTestBase.h"

namespace ov {
namespace {

class TMailQOSPluginTest : public TAgentTestBase {
 protected:
  TMailQOSPluginTest() { m_context.SetRootFolder(m_root.Path() + "/"); }

  std::unique_ptr<TMailQOSPlugin> MakeAgent() {
    std::unique_ptr<TTavrixPlugin> agent = Make("TMailQOSPlugin", 110, "olduser", "oldpass");
    return std::unique_ptr<TMailQOSPlugin>(dynamic_cast<TMailQOSPlugin*>(agent.release()));
  }

  // Writes eicar.com into the root folder, enciphered with the installation's key.
  void WriteEicarFile(const std::vector<uint8_t>& bytes) {
    TFile file(m_context.GetInitSettings().GetFileKey());
    file.Open(TString(m_root.File("eicar.com")), "w+b");
    file.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    file.Close();
  }

  static std::vector<std::string> FieldNames(const TPropertyPageList& pages) {
    std::vector<std::string> names;
    const TPropertyGroup& group = pages.GetPage(0).GetGroup(0);
    for (int i = 0; i < group.GetDescriptorCount(); ++i) {
      names.push_back(group.GetDescriptor(i).GetFieldName().Str());
    }
    return names;
  }

  static TString ValueOf(const TPropertyPageList& pages, const char* field) {
    const TPropertyDescriptor* descriptor = pages.GetPage(0).GetGroup(0).FindField(field);
    if (descriptor == nullptr || descriptor->GetOptionCount() == 0) return TString("<none>");
    return descriptor->GetOption(0).GetValue();
  }
};

TEST_F(TMailQOSPluginTest, DeclarationAndSettings) {
  auto agent = MakeAgent();
  ASSERT_NE(agent, nullptr);
  EXPECT_EQ(agent->GetName(), "Mail QOS Agent");
  EXPECT_EQ(agent->GetTypeName(), "Mail QOS");
  EXPECT_EQ(agent->GetFlags(), 0x09u);
  EXPECT_EQ(agent->GetTestInterval(), 600u);
  EXPECT_EQ(agent->GetIcon(), "sym_pop3.gif");
  EXPECT_EQ(agent->GetTextIcon(), "txt_mailqos.gif");
  EXPECT_EQ(agent->GetHelpPage(), "doc.xsi?docpage=489.htm");
  EXPECT_EQ(agent->GetDescription(), Text(397));
  ASSERT_EQ(agent->GetStatisticsParameterCount(), 5);
  EXPECT_EQ(agent->GetStatisticsParameterAt(2)->GetId(), 12);
  EXPECT_EQ(agent->GetStatisticsParameterAt(3)->GetId(), 18);
  EXPECT_EQ(agent->GetStatisticsParameterAt(4)->GetId(), 19);
  EXPECT_EQ(agent->GetMailTimeout(), 15u);
  EXPECT_EQ(agent->GetSmtpPort(), 25u);

  agent->SetMailTimeout(7);
  agent->SetSmtpPort(2525);
  agent->SetSmtpServer("smtp.test");
  agent->SetMailAddress("box@test");
  agent->SetEicarFlag(true);
  const std::string path = SaveToFile(*agent, true);
  auto loaded = LoadFromFile("TMailQOSPlugin", path);
  auto* mail = dynamic_cast<TMailQOSPlugin*>(loaded.get());
  ASSERT_NE(mail, nullptr);
  EXPECT_EQ(mail->GetMailTimeout(), 7u);
  EXPECT_EQ(mail->GetSmtpPort(), 2525u);
  EXPECT_EQ(mail->GetSmtpServer(), "smtp.test");
  EXPECT_EQ(mail->GetMailAddress(), "box@test");
  EXPECT_TRUE(mail->GetEicarFlag());

  // The working copy of a test carries the own values, and brings them back.
  auto copy = MakeAgent();
  copy->CopyFrom(*mail);
  EXPECT_EQ(copy->GetSmtpServer(), "smtp.test");
  EXPECT_EQ(copy->GetSmtpPort(), 2525u);
  EXPECT_TRUE(copy->GetEicarFlag());
  copy->SetMailTimeout(9);
  mail->CopyStatisticsFrom(*copy);
  EXPECT_EQ(mail->GetMailTimeout(), 9u);

  // The time-out is the limit line of the three series.
  mail->AttachStatistics(false);
  for (const uint8_t id : {12, 18, 19}) {
    const TStatisticsParameter* parameter = mail->FindStatisticsParameter(id);
    ASSERT_NE(parameter, nullptr);
    EXPECT_EQ(parameter->GetMarkerLine1(), 9.0);
    EXPECT_NE(parameter->GetCollection(), nullptr);
  }
}

TEST_F(TMailQOSPluginTest, FormRowsAndTheEicarRow) {
  auto agent = MakeAgent();
  agent->SetEicarFlag(true);
  agent->SetMailAddress("box@test");
  TPropertyPageList pages;
  agent->BuildPropertiesPage(&pages);
  ASSERT_EQ(pages.GetPageCount(), 1);
  EXPECT_EQ(pages.GetPage(0).GetTitle(), Text(408));
  const std::vector<std::string> withoutEicar = {
      "txtMailTimeout", "txtPortNumberSMTP", "txtSMTPAddress", "txtPop3Server",
      "txtPortNumber",  "txtMailAddress",    "txtUser",        "txtPass"};
  EXPECT_EQ(FieldNames(pages), withoutEicar);
  // Without the file the flag is cleared.
  EXPECT_FALSE(agent->GetEicarFlag());
  EXPECT_EQ(ValueOf(pages, "txtMailTimeout"), "15");
  EXPECT_EQ(ValueOf(pages, "txtPortNumberSMTP"), "25");
  EXPECT_EQ(ValueOf(pages, "txtPop3Server"), "127.0.0.1");
  EXPECT_EQ(ValueOf(pages, "txtPortNumber"), "110");
  EXPECT_EQ(ValueOf(pages, "txtMailAddress"), "box@test");
  EXPECT_EQ(ValueOf(pages, "txtPass"), "******");
  EXPECT_EQ(pages.GetPage(0).GetGroup(0).FindField("txtPop3Server")->GetType(), 11u);

  WriteEicarFile({'t', 'e', 's', 't'});
  agent->SetEicarFlag(true);
  TPropertyPageList withFile;
  agent->BuildPropertiesPage(&withFile);
  std::vector<std::string> withEicar = withoutEicar;
  withEicar.push_back("chkEicar");
  EXPECT_EQ(FieldNames(withFile), withEicar);
  EXPECT_EQ(ValueOf(withFile, "chkEicar"), "1");
  EXPECT_TRUE(agent->GetEicarFlag());

  // An agent without an object yet names its future owner.
  std::unique_ptr<TTavrixPlugin> orphan(
      TAgentRegistry::CreateAgent(m_registry, "TMailQOSPlugin", &m_context));
  TPropertyPageList orphanPages;
  orphan->BuildPropertiesPage(&orphanPages);
  EXPECT_EQ(ValueOf(orphanPages, "txtPop3Server"), "Agent parent object");
}

TEST_F(TMailQOSPluginTest, FormParsing) {
  static const struct {
    const char* field;  // the field posted with the value below, or left out for null
    const char* value;
    const char* error;  // "#n": language text n; empty: accepted
  } kCases[] = {
      {"txtMailTimeout", "", "#402"},
      {"txtMailTimeout", "1a", "#403"},
      {"txtMailTimeout", nullptr, "#123"},
      {"txtMailTimeout", "0", ""},
      {"txtPortNumberSMTP", "", "#404"},
      {"txtPortNumberSMTP", "2a", "#405"},
      {"txtPortNumberSMTP", nullptr, "#123"},
      {"txtSMTPAddress", "", "#406"},
      {"txtSMTPAddress", nullptr, "#123"},
      {"txtMailAddress", "", "#407"},
      {"txtMailAddress", "box@test\r\nRCPT TO:<x@y>", "Mail address can not contain CR, LF or NUL"},
      {"txtPortNumber", "1x", "#145"},
      {"txtUser", "us\r\ner", "Username can not contain CR, LF or NUL"},
      {"txtPass", "se\ncret", "Password can not contain CR, LF or NUL"},
      {"chkEicar", nullptr, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.field) + "=" + (c.value != nullptr ? c.value : "<missing>"));
    auto agent = MakeAgent();
    std::vector<std::pair<std::string, std::string>> posted = {
        {"txtMailTimeout", "20"},  {"txtPortNumberSMTP", "2525"},   {"txtSMTPAddress", "smtp.test"},
        {"txtPortNumber", "1110"}, {"txtMailAddress", "box@test"}, {"txtUser", "newuser"},
        {"txtPass", "******"},     {"chkEicar", "1"}};
    TPropertyRecord form;
    for (const auto& [name, value] : posted) {
      if (name != c.field) {
        form.AddValue(name.c_str(), TString(value));
      } else if (c.value != nullptr) {
        form.AddValue(name.c_str(), TString(c.value));
      }
    }
    TString error;
    const bool ok = agent->ParsePropertiesPage(form, error, false) &&
                    agent->ParsePropertiesPage(form, error, true);
    const TString expected = c.error[0] == '#'
                                 ? Text(static_cast<uint32_t>(std::stoul(c.error + 1)))
                                 : TString(c.error);
    EXPECT_EQ(error, expected);
    EXPECT_EQ(ok, c.error[0] == '\0');
    if (ok) {
      EXPECT_EQ(agent->GetMailTimeout(), std::string(c.field) == "txtMailTimeout" ? 0u : 20u);
      EXPECT_EQ(agent->GetSmtpPort(), 2525u);
      EXPECT_EQ(agent->GetSmtpServer(), "smtp.test");
      EXPECT_EQ(agent->GetMailAddress(), "box@test");
      EXPECT_EQ(agent->GetPort(), 1110u);
      EXPECT_EQ(agent->GetEicarFlag(), std::string(c.field) != "chkEicar");
      EXPECT_EQ(agent->GetUserName(), "newuser");
      // "******" keeps the stored password.
      EXPECT_EQ(agent->GetPassword(), "oldpass");
    } else {
      EXPECT_EQ(agent->GetMailTimeout(), 15u);
      EXPECT_EQ(agent->GetUserName(), "olduser");
    }
  }
}

TEST_F(TMailQOSPluginTest, OptionalLogonKeepsTheStoredOne) {
  static const struct {
    const char* user;
    const char* password;
    const char* storedUser;
    const char* storedPassword;
  } kCases[] = {
      {"", "", "olduser", "oldpass"},
      {"newuser", "", "olduser", "oldpass"},
      {"", "newpass", "olduser", "oldpass"},
      {"newuser", "newpass", "newuser", "newpass"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.user) + "/" + c.password);
    auto agent = MakeAgent();
    TPropertyRecord form;
    form.AddValue("txtMailTimeout", TString("20"));
    form.AddValue("txtPortNumberSMTP", TString("25"));
    form.AddValue("txtSMTPAddress", TString("smtp.test"));
    form.AddValue("txtPortNumber", TString("110"));
    form.AddValue("txtMailAddress", TString("box@test"));
    form.AddValue("txtUser", TString(c.user));
    form.AddValue("txtPass", TString(c.password));
    TString error;
    EXPECT_TRUE(agent->ParsePropertiesPage(form, error, false)) << error.Str();
    EXPECT_TRUE(agent->ParsePropertiesPage(form, error, true)) << error.Str();
    EXPECT_EQ(agent->GetUserName(), c.storedUser);
    EXPECT_EQ(agent->GetPassword(), c.storedPassword);
  }
}

TEST_F(TMailQOSPluginTest, EicarFileLoading) {
  auto agent = MakeAgent();
  std::vector<uint8_t> bytes;
  EXPECT_FALSE(agent->LoadEicarFile(bytes, true));
  EXPECT_FALSE(agent->LoadEicarFile(bytes, false));

  // Whole 8-byte blocks on disk; the padding of the last is no part of the file.
  WriteEicarFile(std::vector<uint8_t>(68, 'e'));
  EXPECT_EQ(std::filesystem::file_size(m_root.File("eicar.com")), 72u);
  EXPECT_TRUE(agent->LoadEicarFile(bytes, true));
  EXPECT_TRUE(agent->LoadEicarFile(bytes, false));
  EXPECT_EQ(bytes, std::vector<uint8_t>(68, 'e'));

  // A file that does not fit the buffer is refused.
  WriteEicarFile(std::vector<uint8_t>(4096, 'e'));
  EXPECT_FALSE(agent->LoadEicarFile(bytes, false));
}

TEST_F(TMailQOSPluginTest, BuiltEicarFileHoldsTheStandardTestFile) {
  // The build enciphers it with the key of the shipped init.cfg.
  const std::string built = OV_BINARY_DIR + "/bin/eicar.com";
  ASSERT_TRUE(std::filesystem::exists(built)) << built;
  m_context.SetInitSettings(TInitSettings::Load(TString(OV_SOURCE_DIR + "/packaging/init.cfg")));
  std::filesystem::copy_file(built, m_root.File("eicar.com"));
  auto agent = MakeAgent();
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(agent->LoadEicarFile(bytes, false));
  ASSERT_EQ(bytes.size(), 68u);
  // The standard file is printable text that ends in two '*' around 'H'.
  for (const uint8_t byte : bytes) {
    EXPECT_TRUE(byte >= 0x21 && byte < 0x7F) << static_cast<int>(byte);
  }
  EXPECT_EQ(bytes[66], 'H');
  EXPECT_EQ(bytes[67], '*');
}

TEST_F(TMailQOSPluginTest, FailuresBeforeSendingStoreGaps) {
  static const struct {
    const char* name;
    bool eicar;
    const char* smtpServer;
    const char* error;
  } kCases[] = {
      {"EICAR file missing", true, "127.0.0.1", "Failed to load the EICAR test file, test aborted."},
      {"SMTP server refuses", false, "127.0.0.1",
       "Cannot send e-mail box@test, Failed to connect to e-mail server 127.0.0.1"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    auto agent = MakeAgent();
    agent->SetEicarFlag(c.eicar);
    agent->SetSmtpServer(c.smtpServer);
    // A port nobody listens on: the first bound and closed again.
    agent->SetSmtpPort(1);
    agent->SetMailAddress("box@test");
    EXPECT_FALSE(agent->Test(true));
    EXPECT_EQ(agent->GetResultText(), c.error);
    ASSERT_EQ(agent->GetErrorLogCount(), 1);
    for (const uint8_t id : {12, 18, 19}) {
      TPtrArray<TStatSample> samples;
      ASSERT_NE(agent->GetStatisticsStore(id), nullptr);
      ASSERT_TRUE(agent->GetStatisticsStore(id)->CopySamples(samples, 1000));
      ASSERT_EQ(samples.GetCount(), 1);
      EXPECT_EQ(samples[0].value, -10000.0f);
    }
  }
}

}  // namespace
}  // namespace ov
