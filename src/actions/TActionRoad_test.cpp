// The alarm road through the real parts: the manager's alarm step, the real job builders and the
// real action thread, with executors that record what they are handed.
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "actions/TActionJobBuilder.h"
#include "actions/TTavrixActionThread.h"
#include "core/TTavrixPlugin.h"
#include "model/TAlarmAction.h"
#include "testing/TAlarmRoadFixture.h"
#include "testing/TRecordingExecutors.h"
#include "testing/WaitUntil.h"

namespace ov {
namespace {

using Lines = std::vector<std::string>;

// A recording builder's line with its recipient records ("[alice: a@x, b@x] [bob: c@x]")
// replaced by the flat address list a job holds ("a@x, b@x, c@x").
std::string FlattenRecipients(const std::string& line) {
  static const std::regex kRecords(R"((\[[^\]:]*:[^\]]*\] ?)+)");
  static const std::regex kRecord(R"(\[[^\]:]*: ?([^\]]*)\])");
  std::smatch found;
  if (!std::regex_search(line, found, kRecords)) return line;
  std::string addresses;
  const std::string records = found.str();
  for (auto it = std::sregex_iterator(records.begin(), records.end(), kRecord);
       it != std::sregex_iterator(); ++it) {
    addresses += (addresses.empty() ? "" : ", ") + (*it)[1].str();
  }
  const bool blankAfter = !records.empty() && records.back() == ' ';
  return found.prefix().str() + addresses + (blankAfter ? " " : "") + found.suffix().str();
}

// The line with its log group (the word after the kind) shown as "G" when it is `group`.
std::string NameGroup(const std::string& line, uint32_t group) {
  const size_t kindEnd = line.find(' ');
  const std::string number = " " + std::to_string(group) + " ";
  if (kindEnd == std::string::npos || line.compare(kindEnd, number.size(), number) != 0) {
    return line;
  }
  return line.substr(0, kindEnd) + " G " + line.substr(kindEnd + number.size());
}

class TActionRoadTest : public TAlarmRoadFixture {
 protected:
  TActionRoadTest() : m_executors(m_recorder) {}
  ~TActionRoadTest() override {
    // The thread's executors and the builder go with this object: end the thread first.
    m_core->Shutdown();
    m_factory.jobBuilder = nullptr;
    m_factory.makeActionThread = nullptr;
  }

  // An alarm step of a mail to the group (alice with two addresses, bob with one), a command
  // with a parameter that holds blanks and a placeholder, and a reboot, all at position 1.
  // Returns the group's id.
  uint32_t PrepareStep() {
    const uint32_t alice = AddOperator("alice", "a@x;b@x");
    const uint32_t bob = AddOperator("bob", "c@x");
    const uint32_t group = AddGroup("ops", {alice, bob});
    m_object->SetOperatorGroupId(group);
    const TRefPtr<TAlarmActionList> list = AddList({{1, TAlarmAction::kSendMail, ""},
                                                    {1, TAlarmAction::kWindowsCommand, "notify"},
                                                    {1, TAlarmAction::kRebootHost, ""}});
    list->GetActionAt(0)->SetMailToGroup(1);
    list->GetActionAt(1)->SetExecuteParameters("-m \"%O is down\" --quiet");
    m_agent->SetAlarmListId(list->GetId());
    m_agent->SetAlarmMessage("Down: %O");
    return group;
  }

  TRecordingExecutors m_executors;
  std::unique_ptr<TActionJobBuilder> m_builder;
};

TEST_F(TActionRoadTest, AnAlarmStepRunsAsTheJobsTheBuildersWereAskedFor) {
  // The step once with the recording builders: what the builders are asked for. Each model
  // has a group id of its own; the lines name it as "G".
  const uint32_t firstGroup = PrepareStep();
  Outcome(TTavrixPlugin::kStatusAlarm);
  Lines asked;
  for (const std::string& call : Jobs()) {
    if (call.rfind("log ", 0) != 0) asked.push_back(NameGroup(FlattenRecipients(call), firstGroup));
  }
  const Lines logged = Calls("log ");
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].rfind("mail 0 text/plain parts: to a@x, b@x, c@x | ", 0), 0u) << asked[0];
  EXPECT_NE(asked[1].find(" notify <-m> <host1 is down> <--quiet>"), std::string::npos) << asked[1];

  // The same step on a new manager with the real builders and action thread.
  m_factory.makeActionThread = [this](auto& core) {
    auto thread = std::make_unique<TTavrixActionThread>(core.GetActionContext());
    thread->SetPause(std::chrono::milliseconds(1));
    m_executors.RegisterAll(*thread);
    return thread;
  };
  ResetModel();
  m_builder = std::make_unique<TActionJobBuilder>(m_core->GetActionContext());
  m_factory.jobBuilder = m_builder.get();
  ASSERT_EQ(m_core->GetActionThread()->Start(), 0);
  const uint32_t secondGroup = PrepareStep();
  Outcome(TTavrixPlugin::kStatusAlarm);
  ASSERT_TRUE(WaitUntil([&] { return Calls("run ").size() >= 2; }, kWait));
  auto* thread = static_cast<TTavrixActionThread*>(m_core->GetActionThread());
  // Every job of the step was queued before Outcome returned: none is left behind them.
  EXPECT_EQ(thread->GetQueueLength(), 0u);
  Lines ran;
  for (const std::string& call : Calls("run ")) {
    ran.push_back(NameGroup(call.substr(4), secondGroup));
  }
  EXPECT_EQ(ran, asked);
  // Nothing was refused or dropped on the way: the step logs what it logged before.
  EXPECT_EQ(Calls("log "), logged);
}

TEST(TActionRoadFlattenTest, RecipientRecordsBecomeOneAddressList) {
  static const struct {
    const char* line;
    const char* expected;
  } kCases[] = {
      {"mail 0 x parts: to [alice: a@x, b@x] [bob: c@x] | S | B",
       "mail 0 x parts: to a@x, b@x, c@x | S | B"},
      {"mail 0 x parts: to  | S | B", "mail 0 x parts: to  | S | B"},
      {"command 0 notify <a>", "command 0 notify <a>"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(FlattenRecipients(c.line), c.expected);
  }
}

}  // namespace
}  // namespace ov
