// The text-file scan agent on files of a temporary folder: the lines appended since the
// previous test, the inverted mode, a shrinking file, a missing one; its form and settings.
#include "agents/TTextFileScanPlugin.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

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

class TTextFileScanPluginTest : public TAgentTestBase {
 protected:
  std::unique_ptr<TTextFileScanPlugin> MakeScan(const std::string& path, const char* search,
                                                bool inverted = false) {
    std::unique_ptr<TTavrixPlugin> made = Make("TTextFileScanPlugin", 0);
    auto* scan = dynamic_cast<TTextFileScanPlugin*>(made.get());
    EXPECT_NE(scan, nullptr);
    made.release();
    std::unique_ptr<TTextFileScanPlugin> agent(scan);
    agent->SetPath(TString(path));
    agent->SetSearchStrings(search);
    agent->SetInverted(inverted);
    return agent;
  }
  // A test on a working copy, its results copied back, as the test thread does.
  bool TestCopy(TTextFileScanPlugin& agent, bool regular = true) {
    std::unique_ptr<TTavrixPlugin> copy(
        TAgentRegistry::CreateAgent(m_registry, "TTextFileScanPlugin", &m_context));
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
  static void Append(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::app | std::ios::binary) << text;
  }
  static void Rewrite(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::trunc | std::ios::binary) << text;
  }
  TString Found(const char* search, const std::string& path) {
    return TString::Formatted(Text(56).CStr(), search, path.c_str());
  }

  TTempDir m_files;
};

TEST_F(TTextFileScanPluginTest, Declaration) {
  std::unique_ptr<TTavrixPlugin> agent = Make("TTextFileScanPlugin", 0);
  ASSERT_NE(agent, nullptr);
  EXPECT_STREQ(agent->GetBaseClassName(), "TTavrixPlugin");
  EXPECT_EQ(agent->GetName(), "Text file scan");
  EXPECT_EQ(agent->GetTypeName(), "Text file scan");
  EXPECT_EQ(agent->GetIcon(), "sym_event.gif");
  EXPECT_EQ(agent->GetTextIcon(), "txt_textfilescan.gif");
  EXPECT_EQ(agent->GetHelpPage(), "doc.xsi?docpage=284.htm");
  EXPECT_EQ(agent->GetDescription(), Text(231));
  EXPECT_EQ(agent->GetFlags(), 0x09u);
  EXPECT_EQ(agent->GetFlags(), TAgentRegistry::GetKindFlags("TTextFileScanPlugin"));
  EXPECT_EQ(agent->GetStatisticsParameterCount(), 2);
}

TEST_F(TTextFileScanPluginTest, AppendedLinesAreScannedOnce) {
  const std::string path = m_files.File("app.log");
  Rewrite(path, "ERROR before the first test\n");
  auto agent = MakeScan(path, "ERROR,FATAL");
  // The first test only takes the length, whatever the file holds.
  EXPECT_TRUE(TestCopy(*agent));
  EXPECT_EQ(agent->GetResultText(), Text(515));
  Append(path, "all well\nsomething FATAL here\nand an ERROR too\n");
  EXPECT_FALSE(TestCopy(*agent));
  EXPECT_EQ(agent->GetResultText(), Text(511));
  // The first line with a hit, and in it the first search string of the list.
  EXPECT_EQ(Errors(*agent), std::vector<std::string>{Found("FATAL", path).Str()});
  // Nothing new: passes; the rest of the lines read before is not looked at again.
  EXPECT_TRUE(TestCopy(*agent));
  EXPECT_EQ(agent->GetResultText(), Text(515));
  Append(path, "fatal in small letters\n");
  EXPECT_TRUE(TestCopy(*agent));
  // Without an error record the failure is not logged.
  Append(path, "ERROR again\n");
  EXPECT_FALSE(TestCopy(*agent, false));
  EXPECT_EQ(agent->GetErrorLogCount(), 1);
}

TEST_F(TTextFileScanPluginTest, Cases) {
  enum Step { kAppend, kRewrite, kTest };
  struct TStep {
    Step step;
    const char* text;  // kTest: null passes, else the search string of the hit
  };
  static const struct {
    const char* label;
    const char* search;
    bool inverted;
    const char* initial;  // null: no file until a step writes one
    std::vector<TStep> steps;
  } kCases[] = {
      {"the list is trimmed, not its pieces",
       "  ERROR, FATAL  ",
       false,
       "",
       {{kTest, nullptr},
        {kAppend, "FATAL without the blank\n"},
        {kTest, nullptr},
        {kAppend, "a FATAL with it\n"},
        {kTest, " FATAL"}}},
      {"capital letters do not find small ones",
       "ERROR",
       false,
       "x\n",
       {{kTest, nullptr},
        {kAppend, "error\n"},
        {kTest, nullptr},
        {kAppend, "ERROR\n"},
        {kTest, "ERROR"}}},
      {"a shrunk file is not read; what follows is",
       "ERROR",
       false,
       "a long first line of the log\n",
       {{kTest, nullptr},
        {kRewrite, "ERROR\n"},
        {kTest, nullptr},
        {kAppend, "ERROR after the rotation\n"},
        {kTest, "ERROR"}}},
      {"truncated to nothing, then appended",
       "ERROR",
       false,
       "old lines\n",
       {{kTest, nullptr},
        {kRewrite, ""},
        {kTest, nullptr},
        {kAppend, "ERROR\n"},
        {kTest, "ERROR"}}},
      {"a file that starts empty",
       "ERROR",
       false,
       "",
       {{kTest, nullptr}, {kAppend, "ERROR\n"}, {kTest, "ERROR"}, {kTest, nullptr}}},
      {"a last line without its line feed",
       "ERROR",
       false,
       "x\n",
       {{kTest, nullptr}, {kAppend, "an ERROR"}, {kTest, "ERROR"}}},
      {"empty pieces are dropped",
       ",,ERROR,,",
       false,
       "x\n",
       {{kTest, nullptr},
        {kAppend, "nothing\n"},
        {kTest, nullptr},
        {kAppend, "ERROR\n"},
        {kTest, "ERROR"}}},
      {"inverted: unchanged fails, changed passes",
       "",
       true,
       "x\n",
       {{kTest, nullptr},
        {kTest, "-"},
        {kAppend, "more\n"},
        {kTest, nullptr},
        {kTest, "-"},
        {kRewrite, "y\nmore\n"},
        {kTest, "-"}}},
      {"inverted: a file that starts empty",
       "",
       true,
       "",
       {{kTest, nullptr}, {kTest, "-"}, {kAppend, "x"}, {kTest, nullptr}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    const std::string path = m_files.File("case.log");
    std::filesystem::remove(path);
    if (c.initial != nullptr) Rewrite(path, c.initial);
    auto agent = MakeScan(path, c.search, c.inverted);
    int index = 0;
    for (const TStep& step : c.steps) {
      SCOPED_TRACE(index++);
      if (step.step == kAppend) {
        Append(path, step.text);
        continue;
      }
      if (step.step == kRewrite) {
        Rewrite(path, step.text);
        continue;
      }
      agent->ClearErrorLog();
      const bool passed = TestCopy(*agent);
      EXPECT_EQ(passed, step.text == nullptr) << agent->GetResultText().Str();
      if (step.text == nullptr) {
        EXPECT_EQ(agent->GetResultText(), Text(c.inverted ? 514 : 515));
        EXPECT_EQ(agent->GetErrorLogCount(), 0);
      } else if (c.inverted) {
        EXPECT_EQ(agent->GetResultText(), Text(512));
        EXPECT_EQ(
            Errors(*agent),
            std::vector<std::string>{"The file " + path + " has not been changed since last test"});
      } else {
        EXPECT_EQ(agent->GetResultText(), Text(511));
        EXPECT_EQ(Errors(*agent), std::vector<std::string>{Found(step.text, path).Str()});
      }
    }
  }
}

TEST_F(TTextFileScanPluginTest, AMissingFileFailsAndKeepsTheReference) {
  const std::string path = m_files.File("gone.log");
  Rewrite(path, "12345\n");
  auto agent = MakeScan(path, "ERROR");
  EXPECT_TRUE(TestCopy(*agent));
  std::filesystem::remove(path);
  EXPECT_FALSE(TestCopy(*agent));
  EXPECT_EQ(agent->GetResultText(), Text(513));
  EXPECT_EQ(Errors(*agent),
            std::vector<std::string>{TString::Formatted(Text(57).CStr(), path.c_str()).Str()});
  EXPECT_EQ(agent->GetLastLength(), 6u);
  // A missing file from the start: the same failure, no reference.
  auto fresh = MakeScan(m_files.File("never.log"), "ERROR");
  EXPECT_FALSE(TestCopy(*fresh, false));
  EXPECT_EQ(fresh->GetResultText(), Text(513));
  EXPECT_EQ(fresh->GetErrorLogCount(), 0);
  EXPECT_FALSE(fresh->HasReference());
}

TEST_F(TTextFileScanPluginTest, AFileTheServiceMayOnlyReadIsWatched) {
  const std::string path = m_files.File("readonly.log");
  Rewrite(path, "x\n");
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  auto agent = MakeScan(path, "ERROR");
  EXPECT_TRUE(TestCopy(*agent));
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  Append(path, "ERROR\n");
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  EXPECT_FALSE(TestCopy(*agent));
  EXPECT_EQ(agent->GetResultText(), Text(511));
}

TEST_F(TTextFileScanPluginTest, SettingsComeBackAndTheReferenceIsNotSaved) {
  auto agent = MakeScan("/var/log/syslog", "ERROR, FATAL", true);
  const std::string path = m_files.File("x.log");
  Rewrite(path, "abc\n");
  agent->SetPath(TString(path));
  EXPECT_TRUE(agent->Test(true));
  EXPECT_EQ(agent->GetLastLength(), 4u);
  std::unique_ptr<TTavrixPlugin> loaded =
      LoadFromFile("TTextFileScanPlugin", SaveToFile(*agent, true));
  ASSERT_NE(loaded, nullptr);
  auto& scan = dynamic_cast<TTextFileScanPlugin&>(*loaded);
  EXPECT_EQ(scan.GetPath(), path.c_str());
  EXPECT_EQ(scan.GetSearchStrings(), "ERROR, FATAL");
  EXPECT_TRUE(scan.IsInverted());
  EXPECT_EQ(scan.GetLastLength(), 0u);
  EXPECT_FALSE(scan.HasReference());
}

TEST_F(TTextFileScanPluginTest, FormAndItsChecks) {
  auto agent = MakeScan("/var/log/app.log", "ERROR", true);
  TPropertyPageList pages;
  agent->BuildPropertiesPage(&pages);
  ASSERT_EQ(pages.GetPageCount(), 1);
  EXPECT_EQ(pages.GetPage(0).GetTitle(), Text(375));
  ASSERT_EQ(pages.GetPage(0).GetGroupCount(), 1);
  const TPropertyGroup& group = pages.GetPage(0).GetGroup(0);
  ASSERT_EQ(group.GetDescriptorCount(), 3);
  EXPECT_EQ(group.GetDescriptor(0).GetFieldName(), "txtPath");
  EXPECT_EQ(group.GetDescriptor(0).GetName(), Text(182));
  EXPECT_EQ(group.GetDescriptor(0).GetLabel(), Text(181));
  EXPECT_EQ(group.GetDescriptor(0).GetOption(0).GetValue(), "/var/log/app.log");
  EXPECT_EQ(group.GetDescriptor(1).GetFieldName(), "txtSearchString");
  EXPECT_EQ(group.GetDescriptor(1).GetName(), Text(184));
  EXPECT_EQ(group.GetDescriptor(1).GetOption(0).GetValue(), "ERROR");
  EXPECT_EQ(group.GetDescriptor(2).GetFieldName(), "chkInvert");
  EXPECT_EQ(group.GetDescriptor(2).GetType(), TPropertyDescriptor::kCheckBox);
  EXPECT_EQ(group.GetDescriptor(2).GetOption(0).GetValue(), "1");

  static const struct {
    std::vector<std::pair<const char*, const char*>> fields;
    uint32_t errorText;  // 0: accepted
    bool inverted;
  } kCases[] = {
      {{{"txtPath", "/x"}}, 123, false},
      {{{"txtSearchString", "E"}}, 123, false},
      {{{"txtPath", "/x"}, {"txtSearchString", ""}}, 179, false},
      {{{"txtPath", "/x"}, {"txtSearchString", ""}, {"chkInvert", "1"}}, 0, true},
      {{{"txtPath", ""}, {"txtSearchString", "E"}}, 180, false},
      {{{"txtPath", " /x y "}, {"txtSearchString", " E, F "}}, 0, false},
  };
  for (const auto& c : kCases) {
    TPropertyRecord form;
    for (const auto& [name, value] : c.fields) form.AddValue(TString(name), TString(value));
    auto target = MakeScan("/old", "OLD", !c.inverted);
    TString error;
    const bool accepted = target->ParsePropertiesPage(form, error, false) &&
                          target->ParsePropertiesPage(form, error, true);
    EXPECT_EQ(accepted, c.errorText == 0);
    if (c.errorText != 0) {
      EXPECT_EQ(error, Text(c.errorText));
      EXPECT_EQ(target->GetPath(), "/old");
      continue;
    }
    TString path;
    TString search;
    form.GetValue("txtPath", &path);
    form.GetValue("txtSearchString", &search);
    // Stored as posted.
    EXPECT_EQ(target->GetPath(), path);
    EXPECT_EQ(target->GetSearchStrings(), search);
    EXPECT_EQ(target->IsInverted(), c.inverted);
  }
}

}  // namespace
}  // namespace ov
