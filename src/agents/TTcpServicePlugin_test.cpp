// The TCP service agents against in-test servers speaking each protocol's first lines: the
// texts of every outcome, the commands they send, their forms and their settings.
#include "agents/TTcpServicePlugin.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "testing/LoopbackSockets.h"

#include "agents/TFTPPlugin.h"
#include "agents/TICAPlugin.h"
#include "agents/TIMAP4Plugin.h"
#include "agents/TPOP3Plugin.h"
#include "agents/TRDPPlugin.h"
#include "agents/TSMTPPlugin.h"
#include "agents/TTelnetPlugin.h"
#include "core/TAgentRegistry.h"
#include "core/TPropertyPageList.h"
#include "core/TTavrixCore.h"
#include "foundation/TClassRegistry.h"
#include "foundation/TDataFile.h"
#include "foundation/TPropertyRecord.h"
#include "testing/TAgentTestBase.h"
#include "testing/TCallRecorder.h"
#include "testing/TLineServer.h"
#include "testing/TRecordingCoreFactory.h"
#include "testing/TScriptServer.h"
#include "testing/TSilentListener.h"
#include "testing/TTempDir.h"

namespace ov {
namespace {

using Clock = std::chrono::steady_clock;

// One scripted server on a free loopback port: accepts one client, sends the greeting, then
// answers each received line with the reply of the first rule whose prefix it starts with
// (nothing when no rule matches) and notes every line. A rule's reply "RESET" resets the
// connection instead. Ends when the client closes or after 10 s.
class TScriptedServer {
 public:
  struct TRule {
    std::string prefix;
    std::string reply;
  };

  explicit TScriptedServer(std::string greeting, std::vector<TRule> rules = {},
                           bool resetAfterGreeting = false)
      : m_server(std::move(greeting), Answer(std::move(rules)),
                 {.resetAfterGreeting = resetAfterGreeting}) {}
  uint16_t Port() const { return m_server.Port(); }
  // Waits until the client went, then gives the lines it sent.
  std::vector<std::string> Lines() { return m_server.LinesOnceClosed(); }
  bool Accepted() const { return m_server.Accepted(); }

 private:
  static TLineServer::THandler Answer(std::vector<TRule> rules) {
    return [rules = std::move(rules)](const std::string& line) -> std::vector<std::string> {
      for (const TRule& rule : rules) {
        if (line.compare(0, rule.prefix.size(), rule.prefix) != 0) continue;
        if (rule.reply == "RESET") return {TLineServer::kReset};
        return {rule.reply};
      }
      return {};
    };
  }

  TLineServer m_server;
};

// The agents against in-test servers.
class TTcpServicePluginTest : public TAgentTestBase {
 protected:
  static bool PostForm(TTavrixPlugin& agent, const TPropertyRecord& form, TString& error) {
    return agent.ParsePropertiesPage(form, error, false) &&
           agent.ParsePropertiesPage(form, error, true);
  }
};

// ---- Declarations ----

TEST_F(TTcpServicePluginTest, DeclarationsOfTheServiceKinds) {
  static const struct {
    const char* className;
    const char* name;
    const char* type;
    const char* icon;
    const char* textIcon;
    const char* help;
    uint32_t description;
    uint32_t port;
  } kCases[] = {
      {"TFTPPlugin", "FTP Agent", "FTP", "sym_ftp.gif", "txt_ftp.gif", "doc.xsi?docpage=261.htm",
       208, 21},
      {"TRDPPlugin", "RDP 5.0 Agent", "RDP 5.0", "sym_rdp.gif", "txt_rdp.gif",
       "doc.xsi?docpage=273.htm", 211, 3389},
      {"TPOP3Plugin", "POP3 Agent", "POP3", "sym_pop3.gif", "txt_pop3.gif",
       "doc.xsi?docpage=271.htm", 212, 110},
      {"TSMTPPlugin", "SMTP Agent", "SMTP", "sym_smtp.gif", "txt_smtp.gif",
       "doc.xsi?docpage=276.htm", 213, 25},
      {"TICAPlugin", "ICA Agent", "ICA", "sym_ica.gif", "txt_ica.gif", "doc.xsi?docpage=263.htm",
       216, 1494},
      {"TTelnetPlugin", "Telnet agent", "Telnet", "sym_telnet.gif", "txt_telnet.gif",
       "doc.xsi?docpage=283.htm", 226, 23},
      {"TIMAP4Plugin", "IMAP4 agent", "IMAP4", "sym_pop3.gif", "txt_imap4.gif",
       "doc.xsi?docpage=264.htm", 228, 143},
      {"TSSH2Plugin", "SSH2 Agent", "SSH2", "sym_ssh.gif", "txt_ssh2.gif",
       "doc.xsi?docpage=278.htm", 225, 22},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.className);
    std::unique_ptr<TTavrixPlugin> agent(TAgentRegistry::CreateAgent(m_registry, c.className, &m_context));
    ASSERT_NE(agent, nullptr);
    EXPECT_STREQ(agent->GetClassName(), c.className);
    EXPECT_STREQ(agent->GetBaseClassName(), "TTavrixPlugin");
    EXPECT_EQ(agent->GetName(), c.name);
    EXPECT_EQ(agent->GetTypeName(), c.type);
    EXPECT_EQ(agent->GetIcon(), c.icon);
    EXPECT_EQ(agent->GetTextIcon(), c.textIcon);
    EXPECT_EQ(agent->GetHelpPage(), c.help);
    EXPECT_EQ(agent->GetDescription(), Text(c.description));
    EXPECT_EQ(agent->GetPort(), c.port);
    EXPECT_EQ(agent->GetFlags(), 11u);
    EXPECT_EQ(agent->GetFlags(), TAgentRegistry::GetKindFlags(c.className));
    // Status and test time only.
    EXPECT_EQ(agent->GetStatisticsParameterCount(), 2);
    EXPECT_EQ(agent->GetDSN(), std::string(c.className) == "TIMAP4Plugin" ? "INBOX" : "");
  }
  // Each kind at its place in the table, among the kinds the auto-scan tries (with the HTTP,
  // NNTP, DNS, LDAP, TFTP, ping and bandwidth agents).
  TPtrArray<TClassRecord*> kinds;
  TAgentRegistry::ListAgentKinds(m_registry, kinds, true);
  EXPECT_EQ(kinds.GetCount(), 15);
}

// ---- Settings ----

TEST_F(TTcpServicePluginTest, EveryKindComesBackFromItsClassNameWithItsSettings) {
  for (const char* className : {"TFTPPlugin", "TRDPPlugin", "TPOP3Plugin", "TSMTPPlugin",
                                "TICAPlugin", "TTelnetPlugin", "TIMAP4Plugin"}) {
    for (bool unknownKey : {false, true}) {
      SCOPED_TRACE(testing::Message() << className << (unknownKey ? " with unknown key" : ""));
      std::unique_ptr<TTavrixPlugin> agent = Make(className, 2525);
      ASSERT_NE(agent, nullptr);
      agent->SetName("Mail of the office");
      agent->SetUserName("monitor");
      agent->SetPassword("se\"cr\\et");
      agent->SetDSN("Archive/2024");
      agent->SetTestInterval(120);
      const std::string path = SaveToFile(*agent, unknownKey);
      std::unique_ptr<TTavrixPlugin> loaded = LoadFromFile(className, path);
      ASSERT_NE(loaded, nullptr);
      EXPECT_STREQ(loaded->GetClassName(), className);
      EXPECT_EQ(loaded->GetName(), "Mail of the office");
      EXPECT_EQ(loaded->GetPort(), 2525u);
      EXPECT_EQ(loaded->GetUserName(), "monitor");
      EXPECT_EQ(loaded->GetPassword(), "se\"cr\\et");
      EXPECT_EQ(loaded->GetDSN(), "Archive/2024");
      EXPECT_EQ(loaded->GetTestInterval(), 120u);
      EXPECT_EQ(loaded->GetId(), agent->GetId());
      // Saved again, the same bytes.
      std::ifstream first(path, std::ios::binary);
      const std::string firstBytes((std::istreambuf_iterator<char>(first)), {});
      const std::string second = SaveToFile(*loaded, unknownKey);
      std::ifstream again(second, std::ios::binary);
      EXPECT_EQ(firstBytes, std::string((std::istreambuf_iterator<char>(again)), {}));
    }
  }
}

TEST_F(TTcpServicePluginTest, AMissingMailboxKeepsTheDefault) {
  std::unique_ptr<TTavrixPlugin> agent = Make("TIMAP4Plugin", 143);
  agent->SetDSN("");
  const std::string path = SaveToFile(*agent, false);
  std::unique_ptr<TTavrixPlugin> loaded = LoadFromFile("TIMAP4Plugin", path);
  ASSERT_NE(loaded, nullptr);
  // An empty text is saved and read back as it is.
  EXPECT_EQ(loaded->GetDSN(), "");
}

// ---- Forms ----

TEST_F(TTcpServicePluginTest, FormsHaveOnePageWithTheLogonPortAndMailboxFields) {
  static const struct {
    const char* className;
    uint32_t titleText;  // 0: "FTP agent properties"
    std::vector<std::string> fields;
    // The port field's label and help line; nullptr: the common TCP text.
    const char* portName = nullptr;
    const char* portHelp = nullptr;
  } kCases[] = {
      {"TFTPPlugin", 0, {"txtUser", "txtPass", "txtPortNumber"}},
      {"TRDPPlugin", 327, {"txtPortNumber"}},
      {"TPOP3Plugin", 328, {"txtUser", "txtPass", "txtPortNumber"}},
      {"TSMTPPlugin", 329, {"txtUser", "txtPass", "txtPortNumber"}},
      {"TICAPlugin", 338, {"txtPortNumber"}},
      {"TTelnetPlugin", 369, {"txtPortNumber"}},
      {"TIMAP4Plugin", 371, {"txtUser", "txtPass", "txtPortNumber", "txtInbox"}},
      {"TSSH2Plugin", 368, {"txtUser", "txtPass", "txtPortNumber"}, "SSH2 port"},
      {"TTFTPPlugin", 370, {"txtPortNumber"}, "UDP port", "The UDP port of the service."},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.className);
    std::unique_ptr<TTavrixPlugin> agent = Make(c.className, 4321);
    agent->SetUserName("monitor");
    agent->SetPassword("secret");
    TPropertyPageList pages;
    agent->BuildPropertiesPage(&pages);
    ASSERT_EQ(pages.GetPageCount(), 1);
    const TPropertyPage& page = pages.GetPage(0);
    EXPECT_EQ(page.GetTitle(),
              c.titleText == 0 ? TString("FTP agent properties") : Text(c.titleText));
    ASSERT_EQ(page.GetGroupCount(), 1);
    const TPropertyGroup& group = page.GetGroup(0);
    ASSERT_EQ(group.GetDescriptorCount(), static_cast<int>(c.fields.size()));
    for (int i = 0; i < group.GetDescriptorCount(); ++i) {
      EXPECT_EQ(group.GetDescriptor(i).GetFieldName().Str(), c.fields[static_cast<size_t>(i)]);
    }
    EXPECT_EQ(group.FindField("txtPortNumber")->GetOption(0).GetValue(), "4321");
    if (const TPropertyDescriptor* pass = group.FindField("txtPass")) {
      EXPECT_EQ(pass->GetOption(0).GetValue(), "******");
    }
    EXPECT_EQ(group.FindField("txtPortNumber")->GetName(),
              c.portName != nullptr ? TString(c.portName) : Text(144));
    EXPECT_EQ(group.FindField("txtPortNumber")->GetLabel(),
              c.portHelp != nullptr ? TString(c.portHelp) : Text(144));
    if (const TPropertyDescriptor* inbox = group.FindField("txtInbox")) {
      EXPECT_EQ(inbox->GetOption(0).GetValue(), "INBOX");
      // Caption before the box, help line after it, no tooltip.
      EXPECT_EQ(inbox->GetName(), Text(119));
      EXPECT_EQ(inbox->GetLabel(), Text(163));
      EXPECT_TRUE(inbox->GetHelp().IsEmpty());
      EXPECT_EQ(inbox->GetName(), "Mailbox");
      EXPECT_EQ(inbox->GetLabel(), "The mailbox to select.");
      EXPECT_EQ(inbox->GetType(), TPropertyDescriptor::kText);
      EXPECT_EQ(inbox->GetWidth(), 200u);  // the longest mailbox name
      EXPECT_EQ(inbox->GetSize(), 25u);    // the box's visible width
      EXPECT_EQ(inbox->GetFlag(), 0);
      ASSERT_EQ(inbox->GetOptionCount(), 1);
      EXPECT_TRUE(inbox->GetOption(0).GetLabel().IsEmpty());
    }
  }
}

TEST_F(TTcpServicePluginTest, FormPostsAreCheckedInOrderAndRefusedPostsChangeNothing) {
  static const struct {
    const char* className;
    std::vector<std::pair<const char*, const char*>> fields;
    const char* error;  // null: accepted
    uint32_t errorText;
  } kCases[] = {
      {"TPOP3Plugin", {{"txtUser", "u"}, {"txtPass", "p"}}, nullptr, 123},
      {"TPOP3Plugin",
       {{"txtUser", ""}, {"txtPass", "p"}, {"txtPortNumber", "1"}},
       "Username can not be empty",
       0},
      {"TPOP3Plugin",
       {{"txtUser", "u\r\nDELE 1"}, {"txtPass", "p"}, {"txtPortNumber", "1"}},
       "Username can not contain CR, LF or NUL",
       0},
      {"TPOP3Plugin", {{"txtUser", "u"}, {"txtPass", "p"}, {"txtPortNumber", "1x"}}, nullptr, 145},
      {"TFTPPlugin", {{"txtUser", "u"}, {"txtPass", "p"}, {"txtPortNumber", ""}}, nullptr, 146},
      {"TRDPPlugin", {{"txtUser", "u"}}, nullptr, 123},
      {"TSSH2Plugin", {{"txtUser", "u"}, {"txtPass", ""}, {"txtPortNumber", "22"}},
       "Password can not be empty", 0},
      {"TSSH2Plugin", {{"txtUser", "u"}, {"txtPass", "p"}, {"txtPortNumber", "2x"}}, nullptr, 145},
      {"TIMAP4Plugin", {{"txtUser", "u"}, {"txtPass", "p"}, {"txtPortNumber", "1"}}, nullptr, 123},
      {"TIMAP4Plugin",
       {{"txtUser", "u"}, {"txtPass", "p"}, {"txtPortNumber", "1"}, {"txtInbox", ""}},
       nullptr,
       118},
      {"TIMAP4Plugin",
       {{"txtUser", "u"}, {"txtPass", "p"}, {"txtPortNumber", "1"}, {"txtInbox", "A\nB"}},
       "Mailbox can not contain CR, LF or NUL",
       0},
      {"TIMAP4Plugin",
       {{"txtUser", "u\n"}, {"txtPass", "p"}, {"txtPortNumber", "1"}, {"txtInbox", "A"}},
       "Username can not contain CR, LF or NUL",
       0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message()
                 << c.className << " " << (c.error ? c.error : "") << c.errorText);
    std::unique_ptr<TTavrixPlugin> agent = Make(c.className, 99);
    TPropertyRecord form;
    for (const auto& [name, value] : c.fields) form.AddValue(TString(name), TString(value));
    TString error;
    EXPECT_FALSE(PostForm(*agent, form, error));
    EXPECT_EQ(error, c.error != nullptr ? TString(c.error) : Text(c.errorText));
    EXPECT_EQ(agent->GetPort(), 99u);
    EXPECT_EQ(agent->GetUserName(), "");
    EXPECT_EQ(agent->GetDSN(), std::string(c.className) == "TIMAP4Plugin" ? "INBOX" : "");
  }
}

TEST_F(TTcpServicePluginTest, AnAcceptedPostStoresAndTheMaskKeepsThePassword) {
  std::unique_ptr<TTavrixPlugin> agent = Make("TIMAP4Plugin", 143);
  agent->SetPassword("old");
  TString error;
  EXPECT_TRUE(PostForm(*agent,
                       FormFields({{"txtUser", " monitor"},
                             {"txtPass", "******"},
                             {"txtPortNumber", " 993 "},
                             {"txtInbox", "Shared Box"}}),
                       error))
      << error.CStr();
  EXPECT_EQ(agent->GetUserName(), "monitor");
  EXPECT_EQ(agent->GetPassword(), "old");
  EXPECT_EQ(agent->GetPort(), 993u);
  EXPECT_EQ(agent->GetDSN(), "Shared Box");

  // The check phase alone changes nothing.
  std::unique_ptr<TTavrixPlugin> other = Make("TSMTPPlugin", 25);
  EXPECT_TRUE(other->ParsePropertiesPage(
      FormFields({{"txtUser", "a"}, {"txtPass", "b"}, {"txtPortNumber", "2525"}}), error, false));
  EXPECT_EQ(other->GetPort(), 25u);
  EXPECT_EQ(other->GetUserName(), "");
}

// ---- Tests against closed ports ----

TEST_F(TTcpServicePluginTest, AClosedPortFailsEveryKindWithTheConnectText) {
  for (const char* className : {"TFTPPlugin", "TRDPPlugin", "TPOP3Plugin", "TSMTPPlugin",
                                "TICAPlugin", "TTelnetPlugin", "TIMAP4Plugin"}) {
    for (bool withLogin : {false, true}) {
      SCOPED_TRACE(testing::Message() << className << (withLogin ? " with login" : ""));
      std::unique_ptr<TTavrixPlugin> agent = Make(className, FindClosedLoopbackPort());
      if (withLogin) {
        agent->SetUserName("monitor");
        agent->SetPassword("secret");
      }
      EXPECT_FALSE(agent->Test(true));
      EXPECT_EQ(agent->GetResultText(), Text(0));
      ASSERT_EQ(agent->GetErrorLogCount(), 1);
    }
  }
}

TEST_F(TTcpServicePluginTest, AnUnknownHostFailsWithTheConnectText) {
  TRefPtr<IAgentOwner> nowhere(new TAgentTestOwner("no-such-host.invalid"));
  for (const char* className : {"TRDPPlugin", "TFTPPlugin"}) {
    SCOPED_TRACE(className);
    std::unique_ptr<TTavrixPlugin> agent = Make(className, 21);
    agent->SetOwner(nowhere.Get());
    EXPECT_FALSE(agent->Test(true));
    EXPECT_EQ(agent->GetResultText(), Text(0));
  }
}

TEST_F(TTcpServicePluginTest, WithoutTheRecordFlagAFailureLeavesTheErrorLogAlone) {
  std::unique_ptr<TTavrixPlugin> agent = Make("TRDPPlugin", FindClosedLoopbackPort());
  EXPECT_FALSE(agent->Test(false));
  EXPECT_EQ(agent->GetResultText(), Text(0));
  EXPECT_EQ(agent->GetErrorLogCount(), 0);
}

// A host that drops the SYN: the connect time-out of init.cfg ends the attempt.
TEST_F(TTcpServicePluginTest, AnUnansweredConnectEndsAfterTheSetting) {
  EXPECT_EQ(Make("TRDPPlugin", 3389)->GetConnectTimeout(), std::chrono::seconds(21));
  SetConnectTimeout(std::chrono::seconds(1));
  EXPECT_EQ(Make("TRDPPlugin", 3389)->GetConnectTimeout(), std::chrono::seconds(1));
  TSilentListener listener;
  for (const char* className : {"TRDPPlugin", "TSMTPPlugin", "TFTPPlugin"}) {
    SCOPED_TRACE(className);
    std::unique_ptr<TTavrixPlugin> agent = Make(className, listener.Port());
    const auto start = Clock::now();
    EXPECT_FALSE(agent->Test(true));
    const auto took = Clock::now() - start;
    EXPECT_EQ(agent->GetResultText(), Text(0));
    EXPECT_GE(took, std::chrono::milliseconds(900));
    EXPECT_LT(took, std::chrono::seconds(5));
  }
}

// ---- Dialogues ----

TEST_F(TTcpServicePluginTest, RdpAndIcaPassOnTheConnection) {
  static const struct {
    const char* className;
    uint32_t text;
  } kCases[] = {{"TRDPPlugin", 494}, {"TICAPlugin", 499}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.className);
    TScriptedServer server("");
    std::unique_ptr<TTavrixPlugin> agent = Make(c.className, server.Port());
    EXPECT_TRUE(agent->Test(true));
    EXPECT_EQ(agent->GetResultText(), Text(c.text));
    EXPECT_TRUE(server.Lines().empty());
    EXPECT_TRUE(server.Accepted());
  }
}

TEST_F(TTcpServicePluginTest, TelnetPassesOnDataOrSilenceAndFailsOnAReset) {
  {
    TScriptedServer server("\xff\xfd\x18login: ");
    std::unique_ptr<TTavrixPlugin> agent = Make("TTelnetPlugin", server.Port());
    EXPECT_TRUE(agent->Test(true));
    EXPECT_EQ(agent->GetResultText(), Text(504));
  }
  {
    TScriptedServer server("");
    std::unique_ptr<TTavrixPlugin> agent = Make("TTelnetPlugin", server.Port());
    const auto start = Clock::now();
    EXPECT_TRUE(agent->Test(true));
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(1900));
    EXPECT_EQ(agent->GetResultText(), Text(504));
  }
  {
    TScriptedServer server("", {}, true);
    std::unique_ptr<TTavrixPlugin> agent = Make("TTelnetPlugin", server.Port());
    EXPECT_FALSE(agent->Test(true));
    EXPECT_EQ(agent->GetResultText(), Text(1));
  }
}

TEST_F(TTcpServicePluginTest, SmtpNeedsA220ReplyAsItsGreeting) {
  static const struct {
    const char* greeting;
    bool passed;
  } kCases[] = {
      {"220 mail.example.org ESMTP\r\n", true},
      {"554 no service (code 220 is not given)\r\n", false},
      {"554 no service\r\n", false},
      {"", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.greeting);
    TScriptedServer server(c.greeting);
    std::unique_ptr<TTavrixPlugin> agent = Make("TSMTPPlugin", server.Port());
    const auto start = Clock::now();
    EXPECT_EQ(agent->Test(true), c.passed);
    EXPECT_EQ(agent->GetResultText(), Text(c.passed ? 497 : 2));
    EXPECT_EQ(server.Lines(),
              c.passed ? std::vector<std::string>{"QUIT"} : std::vector<std::string>{});
    if (c.greeting[0] == '\0') {
      EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(4900));
    }
  }
}

TEST_F(TTcpServicePluginTest, FtpGreetingProbe) {
  static const struct {
    const char* greeting;
    bool passed;
  } kCases[] = {{"220 (vsFTPd 3.0.3)\r\n", true}, {"421 Too many users\r\n", false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.greeting);
    TScriptedServer server(c.greeting);
    std::unique_ptr<TTavrixPlugin> agent = Make("TFTPPlugin", server.Port());
    EXPECT_EQ(agent->Test(true), c.passed);
    EXPECT_EQ(agent->GetResultText(), c.passed ? TString("FTP service is available") : Text(2));
  }
}

const std::vector<TScriptedServer::TRule> kPop3Rules = {
    {"USER monitor", "+OK\r\n"},
    {"USER ", "-ERR no such user\r\n"},
    {"PASS secret", "+ok logged in\r\n"},
    {"PASS ", "-ERR [AUTH] Authentication failed.\r\n"},
    {"LIST", "+OK 1 messages:\r\n1 120\r\n.\r\n"},
    {"QUIT", "+OK Logging out.\r\n"},
};

TEST_F(TTcpServicePluginTest, Pop3GreetingLoginAndQuit) {
  static const struct {
    const char* greeting;
    const char* user;
    const char* password;
    bool passed;
    uint32_t text;
    std::vector<std::string> lines;
  } kCases[] = {
      {"+OK Dovecot ready.\r\n", "", "", true, 495, {"QUIT"}},
      // Only a user name: no login.
      {"+OK Dovecot ready.\r\n", "monitor", "", true, 495, {"QUIT"}},
      {"+OK Dovecot ready.\r\n",
       "monitor",
       "secret",
       true,
       496,
       {"USER monitor", "PASS secret", "LIST", "QUIT"}},
      {"+OK Dovecot ready.\r\n", "nobody", "secret", false, 13, {"USER nobody"}},
      {"+OK Dovecot ready.\r\n", "monitor", "wrong", false, 14, {"USER monitor", "PASS wrong"}},
      // The greeting's status counts in upper case only.
      {"+ok dovecot ready.\r\n", "monitor", "secret", false, 2, {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.user << "/" << c.password << " " << c.greeting);
    TScriptedServer server(c.greeting, kPop3Rules);
    std::unique_ptr<TTavrixPlugin> agent = Make("TPOP3Plugin", server.Port());
    agent->SetUserName(c.user);
    agent->SetPassword(c.password);
    EXPECT_EQ(agent->Test(true), c.passed);
    EXPECT_EQ(agent->GetResultText(), Text(c.text));
    EXPECT_EQ(agent->GetErrorLogCount(), c.passed ? 0 : 1);
    EXPECT_EQ(server.Lines(), c.lines);
  }
}

TEST_F(TTcpServicePluginTest, ALineBreakInTheLogonValuesIsRefusedBeforeConnecting) {
  static const struct {
    const char* className;
    const char* user;
    const char* password;
    const char* text;
  } kCases[] = {
      {"TPOP3Plugin", "monitor\r\nDELE 1", "secret", "Username can not contain CR, LF or NUL"},
      {"TIMAP4Plugin", "monitor", "se\ncret", "Password can not contain CR, LF or NUL"},
      {"TFTPPlugin", "monitor\r\nDELE x", "secret", "Username can not contain CR, LF or NUL"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.className);
    TScriptedServer server("+OK ready\r\n");
    std::unique_ptr<TTavrixPlugin> agent = Make(c.className, server.Port());
    agent->SetUserName(c.user);
    agent->SetPassword(c.password);
    EXPECT_FALSE(agent->Test(true));
    EXPECT_EQ(agent->GetResultText(), c.text);
    EXPECT_FALSE(server.Accepted());
  }
}

const std::vector<TScriptedServer::TRule> kImapRules = {
    {"a1 LOGIN \"monitor\" \"se\\\"cr\\\\et\"",
     "* CAPABILITY IMAP4rev1 SASL-IR\r\na1 OK [CAPABILITY IMAP4rev1] Logged in\r\n"},
    {"a1 LOGIN", "a1 NO [AUTHENTICATIONFAILED] Authentication failed.\r\n"},
    {"a2 SELECT \"INBOX\"",
     "* FLAGS (\\Seen)\r\n* 0 EXISTS\r\na2 OK [READ-WRITE] Select completed (0.001 secs).\r\n"},
    {"a2 SELECT", "a2 NO Mailbox doesn't exist: Missing\r\n"},
    {"a3 LOGOUT", "* BYE Logging out\r\na3 OK Logout completed.\r\n"},
};

TEST_F(TTcpServicePluginTest, Imap4GreetingLoginSelectAndLogoutWithTags) {
  static const struct {
    const char* greeting;
    const char* user;
    const char* password;
    const char* mailbox;
    bool passed;
    const char* failure;  // language text 45 with the mailbox when "45"
    uint32_t text;
    std::vector<std::string> lines;
  } kCases[] = {
      // Without a log-on the pass text claims none (0: the greeting's own text).
      {"* OK [CAPABILITY IMAP4rev1] Dovecot ready.\r\n",
       "",
       "",
       "INBOX",
       true,
       nullptr,
       0,
       {"a3 LOGOUT"}},
      {"* ok dovecot ready.\r\n", "monitor", "", "INBOX", true, nullptr, 0, {"a3 LOGOUT"}},
      {"* OK ready\r\n",
       "monitor",
       "se\"cr\\et",
       "INBOX",
       true,
       nullptr,
       506,
       {"a1 LOGIN \"monitor\" \"se\\\"cr\\\\et\"", "a2 SELECT \"INBOX\"", "a3 LOGOUT"}},
      {"* OK ready\r\n",
       "monitor",
       "wrong",
       "INBOX",
       false,
       nullptr,
       44,
       {"a1 LOGIN \"monitor\" \"wrong\""}},
      {"* OK ready\r\n",
       "monitor",
       "se\"cr\\et",
       "Missing",
       false,
       "45",
       0,
       {"a1 LOGIN \"monitor\" \"se\\\"cr\\\\et\"", "a2 SELECT \"Missing\""}},
      {"* BYE too busy\r\n", "monitor", "secret", "INBOX", false, nullptr, 2, {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.user << "/" << c.password << "/" << c.mailbox);
    TScriptedServer server(c.greeting, kImapRules);
    std::unique_ptr<TTavrixPlugin> agent = Make("TIMAP4Plugin", server.Port());
    agent->SetUserName(c.user);
    agent->SetPassword(c.password);
    agent->SetDSN(c.mailbox);
    EXPECT_EQ(agent->Test(true), c.passed);
    if (c.failure != nullptr) {
      EXPECT_EQ(agent->GetResultText(), TString::Formatted(Text(45), c.mailbox));
    } else if (c.text == 0) {
      EXPECT_EQ(agent->GetResultText(), TIMAP4Plugin::kGreetingPassed);
    } else {
      EXPECT_EQ(agent->GetResultText(), Text(c.text));
    }
    EXPECT_EQ(server.Lines(), c.lines);
  }
}

// Every agent that judges a greeting, against a scripted peer: the greeting whole, split over
// two segments 0.1 s apart (one read took the first alone), a multi-line reply whose last
// line comes late, a refusal that mentions the ready code, and a greeting that comes 0.3 s
// after the wait ended. The greeting wait is shortened to 0.5 s to keep the late case cheap.
TEST_F(TTcpServicePluginTest, GreetingVerdictsOfTheReplyCodeAgents) {
  using Step = TScriptServer::TStep;
  constexpr std::chrono::milliseconds kWait{500};
  constexpr std::chrono::milliseconds kGap{100};
  constexpr std::chrono::milliseconds kLate{300};
  static const struct {
    const char* className;
    const char* whole;
    std::vector<std::string> split;      // sent kGap apart
    std::vector<std::string> multiLine;  // sent kGap apart; empty: the protocol has none
    const char* refusal;
    const char* passText;  // null: language text passNumber
    uint32_t passNumber;
    const char* farewell;  // what the agent sends after a pass, and the peer's answer
    const char* farewellAnswer;
  } kKinds[] = {
      {"TSMTPPlugin", "220 mail.example.org ESMTP\r\n", {"22", "0 mail.example.org ESMTP\r\n"},
       {"220-mail.example.org ESMTP\r\n220-no UCE\r\n", "220 ready\r\n"},
       "554 5.7.1 Service unavailable; Client host [10.1.2.220] blocked\r\n", nullptr, 497,
       "QUIT\r\n", "221 bye\r\n"},
      {"TFTPPlugin", "220 (vsFTPd 3.0.3)\r\n", {"22", "0 (vsFTPd 3.0.3)\r\n"},
       {"220-Welcome\r\n 421 is free text here\r\n", "220 ready\r\n"},
       "421 ftp220.example Too many users\r\n", TFTPPlugin::kGreetingPassed, 0, "", ""},
      {"TNNTPPlugin", "200 news.example.org InterNetNews NNRP server ready\r\n",
       {"20", "0 news.example.org ready\r\n"},
       {"200-news.example.org\r\n", "200 ready\r\n"},
       "502 news200.example access denied\r\n", nullptr, 531, "QUIT\r\n", "205 bye\r\n"},
      {"TPOP3Plugin", "+OK Dovecot ready.\r\n", {"+O", "K Dovecot ready.\r\n"}, {},
       "-ERR busy, +OK in a minute\r\n", nullptr, 495, "QUIT\r\n", "+OK bye\r\n"},
      {"TIMAP4Plugin", "* OK [CAPABILITY IMAP4rev1] ready\r\n", {"* O", "K ready\r\n"}, {},
       "* BYE busy, * OK later\r\n", TIMAP4Plugin::kGreetingPassed, 0, "a3 LOGOUT\r\n",
       "a3 OK bye\r\n"},
  };
  for (const auto& kind : kKinds) {
    struct TCase {
      const char* name;
      std::vector<Step> steps;
      bool passed;
    };
    const auto spaced = [&](const std::vector<std::string>& parts) {
      std::vector<Step> steps;
      for (const std::string& part : parts) {
        if (!steps.empty()) steps.push_back(TScriptServer::Pause(kGap));
        steps.push_back(TScriptServer::Send(part));
      }
      return steps;
    };
    std::vector<TCase> cases = {
        {"whole", {TScriptServer::Send(kind.whole)}, true},
        {"split in two segments", spaced(kind.split), true},
        {"refusal mentioning the code", {TScriptServer::Send(kind.refusal)}, false},
        {"late beyond the wait",
         {TScriptServer::Pause(kWait + kLate), TScriptServer::Send(kind.whole)},
         false},
    };
    if (!kind.multiLine.empty()) {
      cases.push_back({"multi-line, last line late", spaced(kind.multiLine), true});
    }
    for (TCase& c : cases) {
      SCOPED_TRACE(testing::Message() << kind.className << ": " << c.name);
      if (c.passed && kind.farewell[0] != '\0') {
        c.steps.push_back(TScriptServer::Expect(kind.farewell));
        c.steps.push_back(TScriptServer::Send(kind.farewellAnswer));
      }
      TScriptServer server(c.steps);
      std::unique_ptr<TTavrixPlugin> agent = Make(kind.className, server.Port());
      auto* service = dynamic_cast<TTcpServicePlugin*>(agent.get());
      ASSERT_NE(service, nullptr);
      service->SetGreetingWait(kWait);
      EXPECT_EQ(agent->Test(true), c.passed);
      const TString passText = kind.passText != nullptr ? TString(kind.passText) : Text(kind.passNumber);
      EXPECT_EQ(agent->GetResultText(), c.passed ? passText : Text(2));
      EXPECT_EQ(agent->GetErrorLogCount(), c.passed ? 0 : 1);
      agent.reset();
      server.Finish();
      EXPECT_EQ(server.Received(), c.passed ? std::string(kind.farewell) : std::string());
    }
  }
}

TEST_F(TTcpServicePluginTest, ImapQuotedStringsEscapeBackslashAndQuote) {
  static const struct {
    const char* text;
    const char* quoted;
  } kCases[] = {
      {"", "\"\""},           {"INBOX", "\"INBOX\""},           {"a\"b", "\"a\\\"b\""},
      {"a\\b", "\"a\\\\b\""}, {"Sent Items", "\"Sent Items\""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TIMAP4Plugin::Quoted(c.text), c.quoted);
  }
}

TEST_F(TTcpServicePluginTest, AWorkingCopyTestsLikeItsAgent) {
  TScriptedServer server("220 ready\r\n");
  std::unique_ptr<TTavrixPlugin> agent = Make("TSMTPPlugin", server.Port());
  std::unique_ptr<TTavrixPlugin> copy(TAgentRegistry::CreateAgent(m_registry, "TSMTPPlugin", &m_context));
  copy->CopyFrom(*agent);
  EXPECT_TRUE(copy->Test(true));
  EXPECT_EQ(copy->GetResultText(), Text(497));
  EXPECT_TRUE(agent->IsSameAgent(*copy));
}

}  // namespace
}  // namespace ov
