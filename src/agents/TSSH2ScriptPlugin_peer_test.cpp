// The SSH2 script agent against the private sshd and telnetd: the value of the first line,
// its statistics, the comparison, the failures before and during the run, older settings.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "agents/TSSH2ScriptPlugin.h"
#include "agents/TValueComparison.h"
#include "clients/TTelnetSession.h"
#include "core/TPropertyPageList.h"
#include "foundation/DataFileEntries.h"
#include "foundation/TDataFile.h"
#include "foundation/TPropertyRecord.h"
#include "testing/LoopbackSockets.h"
#include "testing/TAgentTestBase.h"
#include "testing/TSshdPeer.h"
#include "testing/TTelnetdPeer.h"

namespace ov {
namespace {

constexpr const char* kUser = "ovtest";
constexpr const char* kPassword = "ssh-Secret1";

class TSSH2ScriptPluginPeerTest : public TAgentTestBase {
 protected:
  TSSH2ScriptPluginPeerTest() { m_context.SetRootFolder(m_root.Path() + "/"); }

  std::unique_ptr<TSSH2ScriptPlugin> MakeScript(uint16_t port, const char* command,
                                                const std::string& password = kPassword) {
    std::unique_ptr<TTavrixPlugin> made = Make("TSSH2ScriptPlugin", port, kUser, password);
    std::unique_ptr<TSSH2ScriptPlugin> agent(dynamic_cast<TSSH2ScriptPlugin*>(made.release()));
    EXPECT_NE(agent, nullptr);
    agent->SetCommand(command);
    agent->SetUnit("items");
    return agent;
  }
  TString ValueText(double value) {
    return TString::Formatted(Text(383).CStr(),
                              TValueComparison::NumberWithUnit(value, "items").CStr());
  }
};

TEST_F(TSSH2ScriptPluginPeerTest, Declaration) {
  std::unique_ptr<TTavrixPlugin> agent(
      TAgentRegistry::CreateAgent(m_registry, "TSSH2ScriptPlugin", &m_context));
  ASSERT_NE(agent, nullptr);
  EXPECT_STREQ(agent->GetBaseClassName(), "TTavrixPlugin");
  EXPECT_EQ(agent->GetName(), "SSH2 Script");
  EXPECT_EQ(agent->GetTypeName(), "SSH2 Script");
  EXPECT_EQ(agent->GetIcon(), "sym_ssh.gif");
  EXPECT_EQ(agent->GetTextIcon(), "txt_ssh2script.gif");
  EXPECT_EQ(agent->GetHelpPage(), "doc.xsi?docpage=279.htm");
  EXPECT_EQ(agent->GetDescription(), Text(256));
  EXPECT_EQ(agent->GetPort(), 22u);
  EXPECT_EQ(agent->GetFlags(), 0x09u);
  EXPECT_EQ(agent->GetFlags(), TAgentRegistry::GetKindFlags("TSSH2ScriptPlugin"));
  ASSERT_EQ(agent->GetStatisticsParameterCount(), 3);
  TStatisticsParameter* value = agent->FindStatisticsParameter(14);
  ASSERT_NE(value, nullptr);
  EXPECT_NE(value->GetFlags() & TStatisticsParameter::kNeedsStatus, 0u);

  TPropertyPageList pages;
  agent->BuildPropertiesPage(&pages);
  ASSERT_EQ(pages.GetPageCount(), 2);
  EXPECT_EQ(pages.GetPage(0).GetTitle(), Text(247));
  EXPECT_EQ(pages.GetPage(1).GetTitle(), "Comparison");
  const TPropertyGroup& group = pages.GetPage(0).GetGroup(0);
  static const char* const kFields[] = {"txtUser", "txtPass",       "txtCommand",
                                        "txtUnit", "txtPortNumber", "chkTelnet"};
  ASSERT_EQ(group.GetDescriptorCount(), 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(group.GetDescriptor(i).GetFieldName(), kFields[i]);
  EXPECT_EQ(group.GetDescriptor(2).GetType(), TPropertyDescriptor::kMultiLineText);
  EXPECT_EQ(group.GetDescriptor(4).GetName(), "SSH2 port");
}

TEST_F(TSSH2ScriptPluginPeerTest, FirstLineOfTheOutput) {
  static const struct {
    const char* output;
    const char* line;
  } kCases[] = {
      {"42", "42"},           {"42\r\nx", "42"}, {"42\nx\n", "42"},
      {"  \n 42 \r\n", "42"}, {"", ""},          {"a b\tc\r", "a b\tc"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.output);
    EXPECT_EQ(TSSH2ScriptPlugin::FirstLine(c.output), c.line);
  }
}

TEST_F(TSSH2ScriptPluginPeerTest, RunsTheCommandOverSsh2) {
  TSshdPeer peer;
  ASSERT_TRUE(peer.IsRunning()) << peer.GetStartError();
  static const struct {
    const char* label;
    const char* command;
    const char* compareValue;
    int valueType;
    int operation;
    bool regular;
    bool passed;
    double value;
    float stored;
  } kCases[] = {
      {"a number", "echo 42", "", 1, 0, true, true, 42, 42.0f},
      {"CR LF ends the line", "printf '42\\r\\nx'", "42", 1, 0, true, true, 42, 42.0f},
      {"LF alone ends it too", "printf '42\\nx'", "42", 1, 0, true, true, 42, 42.0f},
      {"standard error is no output", "echo 7; echo 99 >&2", "7", 2, 0, true, true, 7, 7.0f},
      {"a string", "echo running", "running", 3, 0, true, true, 0, 1.0f},
      {"a failed comparison, recorded without an error record", "echo 42", "50", 1, 0, false, false,
       42, 42.0f},
      {"greater", "echo 42", "41.5", 2, 2, true, true, 42, 42.0f},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    auto agent = MakeScript(peer.GetPort(), c.command);
    agent->GetComparison().SetCompareValue(c.compareValue);
    agent->GetComparison().SetValueType(static_cast<uint16_t>(c.valueType));
    agent->GetComparison().SetOperation(static_cast<uint16_t>(c.operation));
    EXPECT_EQ(agent->Test(c.regular), c.passed) << agent->GetResultText().Str();
    EXPECT_EQ(agent->GetResultText(), ValueText(c.value));
    EXPECT_EQ(Stored(*agent, TSSH2ScriptPlugin::kValueParameter), std::vector<float>{c.stored});
    if (c.passed) {
      EXPECT_EQ(agent->GetErrorLogCount(), 0);
    } else {
      EXPECT_EQ(Errors(*agent),
                std::vector<std::string>{agent->GetComparison().GetMessage().Str()});
    }
  }
  EXPECT_EQ(m_owner->GetHostType(), 0u);
}

TEST_F(TSSH2ScriptPluginPeerTest, FailuresOfTheRun) {
  TSshdPeer peer;
  ASSERT_TRUE(peer.IsRunning()) << peer.GetStartError();
  // A wrong password: the no-value marker, the client's text in the error record.
  auto agent = MakeScript(peer.GetPort(), "echo 42", "wrong-password");
  EXPECT_FALSE(agent->Test(true));
  EXPECT_EQ(agent->GetResultText(), Text(528));
  EXPECT_EQ(
      Errors(*agent),
      std::vector<std::string>{TString::Formatted(Text(41).CStr(), "Authentication failed").Str()});
  EXPECT_EQ(Stored(*agent, TSSH2ScriptPlugin::kValueParameter), std::vector<float>{-10000.0f});

  // With the string type the marker stays the marker.
  agent->GetComparison().SetValueType(3);
  agent->ClearErrorLog();
  EXPECT_FALSE(agent->Test(false));
  EXPECT_EQ(agent->GetErrorLogCount(), 0);
  EXPECT_EQ(Stored(*agent, TSSH2ScriptPlugin::kValueParameter),
            (std::vector<float>{-10000.0f, -10000.0f}));

  // The host's key replaced after it was trusted: refused with the client's clear error.
  agent = MakeScript(peer.GetPort(), "echo 1");
  ASSERT_TRUE(agent->Test(true)) << agent->GetResultText().Str();
  peer.Stop();
  peer.ReplaceHostKeys();
  ASSERT_TRUE(peer.Start()) << peer.GetStartError();
  EXPECT_FALSE(agent->Test(true));
  EXPECT_EQ(agent->GetResultText(), Text(528));
  ASSERT_EQ(agent->GetErrorLogCount(), 1);
  EXPECT_NE(agent->GetErrorLogEntry(0)->GetMessage().View().find("host key verification failed"),
            std::string_view::npos)
      << agent->GetErrorLogEntry(0)->GetMessage().Str();
}

TEST_F(TSSH2ScriptPluginPeerTest, NoPasswordFailsBeforeAnyConnection) {
  uint16_t port = 0;
  const int listener = ListenOnLoopback(1, port);
  ASSERT_GE(listener, 0);
  for (const auto& [user, password] : {std::pair<const char*, const char*>{"ovtest", ""},
                                       std::pair<const char*, const char*>{"", "secret"}}) {
    std::unique_ptr<TTavrixPlugin> agent = Make("TSSH2ScriptPlugin", port, user, password);
    dynamic_cast<TSSH2ScriptPlugin&>(*agent).SetCommand("echo 42");
    EXPECT_FALSE(agent->Test(true));
    EXPECT_EQ(agent->GetResultText(), Text(384));
    EXPECT_EQ(Errors(*agent), std::vector<std::string>{Text(384).Str()});
  }
  pollfd entry{listener, POLLIN, 0};
  EXPECT_EQ(::poll(&entry, 1, 100), 0);
  ::close(listener);
}

TEST_F(TSSH2ScriptPluginPeerTest, RunsTheCommandOverTelnet) {
  TTelnetdPeer telnetd;
  ASSERT_TRUE(telnetd.IsRunning()) << telnetd.GetStartError();
  m_context.SetTelnetSessionMaker([] {
    auto session = std::make_unique<TTelnetSession>();
    session->SetPrompts("login", "password", ">,$", "exit,quit");
    return session;
  });
  auto agent = MakeScript(telnetd.GetPort(), "echo 42", telnetd.GetPassword());
  agent->SetTelnetOption(true);
  agent->GetComparison().SetCompareValue("42");
  agent->GetComparison().SetOperation(0);
  EXPECT_TRUE(agent->Test(true)) << agent->GetResultText().Str();
  EXPECT_EQ(agent->GetResultText(), "Value 42 items.");
  EXPECT_EQ(Stored(*agent, TSSH2ScriptPlugin::kValueParameter), std::vector<float>{42.0f});
  EXPECT_EQ(agent->GetErrorLogCount(), 0);
  // A wrong password: the session's log-on failure.
  agent->SetPassword("wrong-password");
  EXPECT_FALSE(agent->Test(true));
  EXPECT_EQ(agent->GetResultText(), Text(528));
  EXPECT_EQ(Errors(*agent),
            std::vector<std::string>{TString::Formatted(Text(41).CStr(), "Login failed").Str()});
}

TEST_F(TSSH2ScriptPluginPeerTest, SettingsOfOlderVersionsLoadIntoTheComparison) {
  // An older block: the base's keys and the two old comparison keys.
  const std::string path = m_root.File("old.kvd");
  {
    TTavrixPlugin plain;
    plain.SetDSN("echo 5");
    TDataFile file;
    file.Create(path.c_str());
    file.BeginEntry("AGENT");
    file.EndEntry(0, 0);
    file.BeginSubDir();
    plain.SaveCommonSettings(&file);
    WriteLongEntry(file, "SSH2_SCRIPT_OP", 0x00050003);
    WriteTextEntry(file, "SSH2_SCRIPT_CO", "17.5");
    WriteTextEntry(file, "SSH2_SC_UNIT", "MB");
    WriteByteEntry(file, "TELNET_OPT", 1);
    file.EndSubDir();
    file.Close();
  }
  std::unique_ptr<TTavrixPlugin> loaded = LoadFromFile("TSSH2ScriptPlugin", path);
  ASSERT_NE(loaded, nullptr);
  auto& script = dynamic_cast<TSSH2ScriptPlugin&>(*loaded);
  EXPECT_EQ(script.GetCommand(), "echo 5");
  EXPECT_EQ(script.GetComparison().GetOperation(), 3u);
  EXPECT_EQ(script.GetComparison().GetCompareValue(), "17.5");
  EXPECT_EQ(script.GetUnit(), "MB");
  EXPECT_TRUE(script.GetTelnetOption());
  // Saved again: the comparison's own keys, never the old ones.
  std::unique_ptr<TTavrixPlugin> again =
      LoadFromFile("TSSH2ScriptPlugin", SaveToFile(script, true));
  ASSERT_NE(again, nullptr);
  auto& reloaded = dynamic_cast<TSSH2ScriptPlugin&>(*again);
  EXPECT_EQ(reloaded.GetComparison().GetOperation(), 3u);
  EXPECT_EQ(reloaded.GetComparison().GetCompareValue(), "17.5");
  EXPECT_EQ(reloaded.GetUnit(), "MB");
  EXPECT_TRUE(reloaded.GetTelnetOption());
  std::ifstream saved(m_root.File("agent.kvd"), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(saved)), {});
  EXPECT_EQ(bytes.find("SSH2_SCRIPT"), std::string::npos);
}

TEST_F(TSSH2ScriptPluginPeerTest, FormPostsAreCheckedInOrder) {
  static const struct {
    std::vector<std::pair<const char*, const char*>> fields;
    const char* error;
    uint32_t errorText;
  } kCases[] = {
      {{{"txtCommand", "x"}}, nullptr, 123},
      {{{"txtCommand", "x"}, {"txtUnit", ""}, {"txtUser", ""}, {"txtPass", "p"}},
       "Username can not be empty",
       0},
      {{{"txtCommand", "x"},
        {"txtUnit", ""},
        {"txtUser", "u"},
        {"txtPass", "p"},
        {"txtPortNumber", "x"}},
       nullptr,
       145},
      {{{"txtCommand", ""},
        {"txtUnit", ""},
        {"txtUser", "u"},
        {"txtPass", "p"},
        {"txtPortNumber", "22"}},
       nullptr,
       254},
      {{{"txtCommand", "df -m / | tail -1"},
        {"txtUnit", "MB"},
        {"txtUser", "u"},
        {"txtPass", "p"},
        {"txtPortNumber", "2222"},
        {"chkTelnet", "1"},
        {"txtCompVal", "100"},
        {"cboValueType", "2"},
        {"cboValueOp", "2"}},
       nullptr,
       0},
  };
  for (const auto& c : kCases) {
    TPropertyRecord form;
    for (const auto& [name, value] : c.fields) form.AddValue(TString(name), TString(value));
    auto agent = MakeScript(22, "old");
    TString error;
    const bool accepted = agent->ParsePropertiesPage(form, error, false) &&
                          agent->ParsePropertiesPage(form, error, true);
    const bool refused = c.error != nullptr || c.errorText != 0;
    EXPECT_EQ(accepted, !refused) << error.Str();
    if (refused) {
      EXPECT_EQ(error, c.error != nullptr ? TString(c.error) : Text(c.errorText));
      EXPECT_EQ(agent->GetCommand(), "old");
      continue;
    }
    EXPECT_EQ(agent->GetCommand(), "df -m / | tail -1");
    EXPECT_EQ(agent->GetUnit(), "MB");
    EXPECT_EQ(agent->GetPort(), 2222u);
    EXPECT_TRUE(agent->GetTelnetOption());
    EXPECT_EQ(agent->GetComparison().GetCompareValue(), "100");
    EXPECT_EQ(agent->GetComparison().GetValueType(), 2u);
    TStatisticsParameter* value = agent->FindStatisticsParameter(14);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->GetMarkerLine1(), 100.0);
    EXPECT_EQ(value->GetUnit(), "MB");
  }
}

}  // namespace
}  // namespace ov
