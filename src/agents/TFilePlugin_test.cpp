// The file agent on the server's own files (host type 1, and an owner of unknown type found
// to be one): each choice of checks over a sequence of changes to size and modification
// time, a missing file; its form and settings.
#include "agents/TFilePlugin.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/TPropertyPageList.h"
#include "foundation/TPropertyRecord.h"
#include "testing/TAgentTestBase.h"
#include "testing/TTempDir.h"

namespace ov {
namespace {

class TFilePluginTest : public TAgentTestBase {
 protected:
  // A new agent watching the path with the checks, on an owner of the host type.
  std::unique_ptr<TFilePlugin> MakeWatch(const std::string& path, uint32_t checks,
                                         uint32_t hostType = TFilePlugin::kLocalHost) {
    m_owner = TRefPtr<IAgentOwner>(new TAgentTestOwner("127.0.0.1"));
    if (hostType != 0) m_owner->SetHostTypeIfUnset(hostType);
    std::unique_ptr<TTavrixPlugin> made = Make("TFilePlugin", 22);
    std::unique_ptr<TFilePlugin> agent(dynamic_cast<TFilePlugin*>(made.release()));
    EXPECT_NE(agent, nullptr);
    agent->SetPath(TString(path));
    agent->SetChecks(checks);
    return agent;
  }
  // A test on a working copy, its results copied back, as the test thread does.
  bool TestCopy(TFilePlugin& agent, bool regular = true) {
    std::unique_ptr<TTavrixPlugin> copy(
        TAgentRegistry::CreateAgent(m_registry, "TFilePlugin", &m_context));
    copy->CopyFrom(agent);
    const bool passed = copy->Test(regular);
    agent.CopyStatisticsFrom(*copy);
    // The copy's error log began as the agent's.
    agent.ClearErrorLog();
    for (int i = 0; i < copy->GetErrorLogCount(); ++i) {
      agent.AddError(copy->GetErrorLogEntry(i)->GetMessage());
    }
    return passed;
  }
  // Sets the modification time to `seconds` after 2020-01-01.
  static void SetTime(const std::string& path, int64_t seconds) {
    const timespec times[2] = {{1577836800 + seconds, 0}, {1577836800 + seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }

  TTempDir m_files;
};

TEST_F(TFilePluginTest, Declaration) {
  std::unique_ptr<TTavrixPlugin> agent(
      TAgentRegistry::CreateAgent(m_registry, "TFilePlugin", &m_context));
  ASSERT_NE(agent, nullptr);
  EXPECT_STREQ(agent->GetBaseClassName(), "TTavrixPlugin");
  EXPECT_EQ(agent->GetName(), "File check");
  EXPECT_EQ(agent->GetTypeName(), "File check");
  EXPECT_EQ(agent->GetIcon(), "sym_event.gif");
  EXPECT_EQ(agent->GetTextIcon(), "txt_file.gif");
  EXPECT_EQ(agent->GetHelpPage(), "doc.xsi?docpage=260.htm");
  EXPECT_EQ(agent->GetDescription(), Text(232));
  EXPECT_EQ(agent->GetPort(), 22u);
  EXPECT_EQ(agent->GetFlags(), 0x09u);
  EXPECT_EQ(agent->GetFlags(), TAgentRegistry::GetKindFlags("TFilePlugin"));
  // Its own alarm settings, not the program's defaults.
  EXPECT_EQ(agent->GetAlarmGeneration(), 1u);
  EXPECT_EQ(agent->GetAlarmDelay(), 60u);
  EXPECT_EQ(agent->GetStatisticsParameterCount(), 2);
}

TEST_F(TFilePluginTest, ChecksOverSequencesOfChanges) {
  // A step changes the file, or tests and expects a message (0: passes).
  enum Kind { kGrow, kShrink, kTouch, kTest };
  struct TStep {
    Kind kind;
    uint32_t message;
  };
  static const struct {
    const char* label;
    uint32_t checks;
    const char* initial;
    std::vector<TStep> steps;
  } kCases[] = {
      {"larger: growing, then unchanged",
       TFilePlugin::kLarger,
       "abc",
       {{kTest, 0}, {kGrow, 0}, {kTest, 61}, {kTest, 0}, {kShrink, 0}, {kTest, 0}}},
      {"smaller",
       TFilePlugin::kSmaller,
       "abcdef",
       {{kTest, 0}, {kGrow, 0}, {kTest, 0}, {kShrink, 0}, {kTest, 62}, {kTest, 0}}},
      {"time changed",
       TFilePlugin::kTimeChanged,
       "abc",
       {{kTest, 0}, {kTest, 0}, {kTouch, 0}, {kTest, 60}, {kTest, 0}}},
      {"unchanged alone: against the first test for good",
       TFilePlugin::kUnchanged,
       "abc",
       {{kTest, 0}, {kTest, 554}, {kGrow, 0}, {kTest, 0}, {kTest, 0}, {kTouch, 0}, {kTest, 0}}},
      {"unchanged with time: every test after the first fails",
       TFilePlugin::kUnchanged | TFilePlugin::kTimeChanged,
       "abc",
       {{kTest, 0}, {kTest, 556}, {kTouch, 0}, {kTest, 60}, {kTest, 556}}},
      {"unchanged with larger: only a shrink passes",
       TFilePlugin::kUnchanged | TFilePlugin::kLarger,
       "abc",
       {{kTest, 0}, {kTest, 555}, {kGrow, 0}, {kTest, 61}, {kShrink, 0}, {kTest, 0}}},
      {"unchanged with smaller",
       TFilePlugin::kUnchanged | TFilePlugin::kSmaller,
       "abc",
       {{kTest, 0}, {kTest, 555}, {kShrink, 0}, {kTest, 62}, {kGrow, 0}, {kTest, 0}}},
      {"a file that starts empty, then grows, fails once",
       TFilePlugin::kLarger,
       "",
       {{kTest, 0}, {kTest, 0}, {kGrow, 0}, {kTest, 61}, {kTest, 0}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    const std::string path = m_files.File("watched.dat");
    std::ofstream(path, std::ios::trunc) << c.initial;
    int64_t time = 1000;
    SetTime(path, time);
    auto agent = MakeWatch(path, c.checks);
    std::string content = c.initial;
    int index = 0;
    for (const TStep& step : c.steps) {
      SCOPED_TRACE(index++);
      switch (step.kind) {
        case kGrow:
          content += "more";
          break;
        case kShrink:
          content = content.substr(0, content.size() / 2);
          break;
        case kTouch:
          SetTime(path, time += 60);
          continue;
        case kTest: {
          const bool passed = TestCopy(*agent);
          EXPECT_EQ(passed, step.message == 0) << agent->GetResultText().Str();
          if (step.message == 0) {
            EXPECT_EQ(agent->GetErrorLogCount(), 0);
            EXPECT_EQ(agent->GetResultText(), index == 1 ? TString() : Text(519));
          } else {
            EXPECT_EQ(Errors(*agent),
                      std::vector<std::string>{
                          TString::Formatted(Text(step.message).CStr(), path.c_str()).Str()});
            const uint32_t result = step.message == 60   ? 516
                                    : step.message == 61 ? 517
                                    : step.message == 62 ? 518
                                                         : 553;
            EXPECT_EQ(agent->GetResultText(), Text(result));
          }
          agent->ClearErrorLog();
          continue;
        }
      }
      // Size changes keep the modification time.
      std::ofstream(path, std::ios::trunc) << content;
      SetTime(path, time);
    }
  }
}

TEST_F(TFilePluginTest, AMissingFileFailsWithTheFileLayersText) {
  const std::string path = m_files.File("missing.dat");
  auto agent = MakeWatch(path, TFilePlugin::kLarger);
  EXPECT_FALSE(TestCopy(*agent));
  EXPECT_EQ(agent->GetResultText(), Text(520));
  ASSERT_EQ(agent->GetErrorLogCount(), 1);
  EXPECT_EQ(agent->GetErrorLogEntry(0)->GetMessage(),
            TString::Formatted(Text(185).CStr(), path.c_str(), ("Cant open file " + path).c_str()));
  EXPECT_FALSE(agent->HasReference());
  // A file the service may only read is watched all the same.
  std::ofstream(path) << "x";
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  EXPECT_TRUE(TestCopy(*agent));
  EXPECT_TRUE(agent->HasReference());
}

TEST_F(TFilePluginTest, AnUnknownHostWhoseFileOpensHereBecomesTypeOne) {
  const std::string path = m_files.File("here.dat");
  std::ofstream(path) << "abc";
  auto agent = MakeWatch(path, TFilePlugin::kLarger, TFilePlugin::kUnknownHost);
  EXPECT_TRUE(TestCopy(*agent));
  EXPECT_EQ(m_owner->GetHostType(), TFilePlugin::kLocalHost);
  EXPECT_EQ(agent->GetErrorLogCount(), 0);
}

TEST_F(TFilePluginTest, AnUnknownHostThatNeitherWayReachesStaysUnknown) {
  // Nothing listens on the port: the Unix try cannot even connect.
  auto agent =
      MakeWatch(m_files.File("nowhere.dat"), TFilePlugin::kLarger, TFilePlugin::kUnknownHost);
  agent->SetPort(FindClosedLoopbackPort());
  agent->SetUserName("ovtest");
  agent->SetPassword("secret");
  SetConnectTimeout(std::chrono::seconds(2));
  EXPECT_FALSE(TestCopy(*agent));
  EXPECT_EQ(m_owner->GetHostType(), TFilePlugin::kUnknownHost);
  EXPECT_EQ(Errors(*agent), std::vector<std::string>{Text(5).Str()});
  // The result text is the one the Unix try left.
  EXPECT_EQ(agent->GetResultText().View().substr(0, 10), Text(58).View().substr(0, 10));
}

TEST_F(TFilePluginTest, SettingsFormAndChecks) {
  auto agent = MakeWatch("/var/log/app.log", TFilePlugin::kLarger | TFilePlugin::kUnchanged);
  agent->SetDSN("10:00:002026-01-01/var");
  std::unique_ptr<TTavrixPlugin> loaded = LoadFromFile("TFilePlugin", SaveToFile(*agent, true));
  ASSERT_NE(loaded, nullptr);
  auto& watched = dynamic_cast<TFilePlugin&>(*loaded);
  EXPECT_EQ(watched.GetPath(), "/var/log/app.log");
  EXPECT_EQ(watched.GetChecks(), 0x0Au);
  // The Unix reference time is saved with the settings.
  EXPECT_EQ(watched.GetDSN(), "10:00:002026-01-01/var");

  TPropertyPageList pages;
  agent->BuildPropertiesPage(&pages);
  ASSERT_EQ(pages.GetPageCount(), 2);
  EXPECT_EQ(pages.GetPage(0).GetTitle(), Text(376));
  EXPECT_EQ(pages.GetPage(1).GetTitle(), Text(377));
  const TPropertyGroup& group = pages.GetPage(0).GetGroup(0);
  static const char* const kFields[] = {"txtPath", "chkDate", "chkLarger", "chkSmaller",
                                        "chgChanged"};
  static const char* const kTicked[] = {"/var/log/app.log", "", "1", "", "1"};
  ASSERT_EQ(group.GetDescriptorCount(), 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(group.GetDescriptor(i).GetFieldName(), kFields[i]);
    EXPECT_EQ(group.GetDescriptor(i).GetOption(0).GetValue(), kTicked[i]);
  }
  EXPECT_EQ(group.GetDescriptor(4).GetName(), Text(557));
  const TPropertyGroup& logon = pages.GetPage(1).GetGroup(0);
  ASSERT_EQ(logon.GetDescriptorCount(), 3);
  EXPECT_EQ(logon.GetDescriptor(0).GetFieldName(), "txtUser");
  EXPECT_EQ(logon.GetDescriptor(1).GetFieldName(), "txtPass");
  EXPECT_EQ(logon.GetDescriptor(2).GetFieldName(), "txtPortNumber");
  EXPECT_EQ(logon.GetDescriptor(2).GetName(), "SSH2 port");

  static const struct {
    std::vector<std::pair<const char*, const char*>> fields;
    const char* error;  // null: accepted; else the message or a language text number
    uint32_t errorText;
    uint32_t checks;
  } kCases[] = {
      {{{"chkDate", "1"}}, nullptr, 123, 0},
      {{{"txtPath", ""}, {"chkDate", "1"}}, nullptr, 186, 0},
      {{{"txtPath", "/x"}}, nullptr, 187, 0},
      {{{"txtPath", "/x"}, {"chkDate", "1"}, {"chkSmaller", "1"}}, nullptr, 0, 0x05},
      {{{"txtPath", "/x"}, {"chgChanged", "1"}, {"txtUser", " "}, {"txtPass", ""}},
       nullptr,
       0,
       0x08},
      {{{"txtPath", "/x"},
        {"chkLarger", "1"},
        {"txtUser", "u"},
        {"txtPass", ""},
        {"txtPortNumber", "22"}},
       "Password can not be empty",
       0,
       0},
      {{{"txtPath", "/x"},
        {"chkLarger", "1"},
        {"txtUser", "u"},
        {"txtPass", "p"},
        {"txtPortNumber", "2x"}},
       nullptr,
       145,
       0},
  };
  for (const auto& c : kCases) {
    TPropertyRecord form;
    for (const auto& [name, value] : c.fields) form.AddValue(TString(name), TString(value));
    auto target = MakeWatch("/old", TFilePlugin::kLarger);
    TString error;
    const bool accepted = target->ParsePropertiesPage(form, error, false) &&
                          target->ParsePropertiesPage(form, error, true);
    const bool refused = c.error != nullptr || c.errorText != 0;
    EXPECT_EQ(accepted, !refused) << error.Str();
    if (refused) {
      EXPECT_EQ(error, c.error != nullptr ? TString(c.error) : Text(c.errorText));
      EXPECT_EQ(target->GetPath(), "/old");
      continue;
    }
    EXPECT_EQ(target->GetPath(), "/x");
    EXPECT_EQ(target->GetChecks(), c.checks);
  }
}

}  // namespace
}  // namespace ov
