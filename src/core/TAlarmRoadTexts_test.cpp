#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "core/TDependencyLevel.h"
#include "core/TDependencyNode.h"
#include "core/TDependencyTree.h"
#include "core/TMailRecipient.h"
#include "core/TModel.h"
#include "core/TNotificationInput.h"
#include "core/TOperator.h"
#include "core/TOperatorGroup.h"
#include "core/TTavrixCore.h"
#include "foundation/TReadGuard.h"
#include "foundation/TWriteGuard.h"
#include "model/TAlarmAction.h"
#include "platform/ChildProcess.h"
#include "testing/TAlarmRoadFixture.h"
#include "testing/TRecordingGraphRenderer.h"

namespace ov {
namespace {

using Lines = std::vector<std::string>;
using Encoding = TNotificationInput::TEncoding;

// Local time is UTC here, so the clock's 1700000000 reads 2023/11/14 22:13.
class TAlarmRoadTextsTest : public TAlarmRoadFixture {
 protected:
  static void SetUpTestSuite() {
    setenv("TZ", "UTC", 1);
    tzset();
  }

  std::string Expand(const char* templateText, const TNotificationInput& input,
                     bool* html = nullptr) {
    TWriteGuard lock(m_agent->GetLock());
    EXPECT_TRUE(lock.Lock(TTavrixCore::kLockTimeoutMs));
    TString out;
    const bool wrapped = Road().NotificationBuilder(m_agent.Get(), templateText, input, out);
    if (html != nullptr) *html = wrapped;
    return out.Str();
  }

  void SetError(const char* text) {
    TWriteGuard lock(m_agent->GetLock());
    ASSERT_TRUE(lock.Lock(TTavrixCore::kLockTimeoutMs));
    m_agent->ClearErrorLog();
    m_agent->AddError(text);
  }

  // The recipients CollectRecipients gives for the group and flags.
  std::string Recipients(uint32_t groupId, const TAlarmAction& action, bool onDuty,
                         bool wholeGroup, uint32_t channel) {
    TReadGuard operators(m_core->GetModel().GetOperatorStore().GetOperatorLock());
    TReadGuard groups(m_core->GetModel().GetOperatorStore().GetOperatorGroupLock());
    EXPECT_TRUE(operators.Lock(TTavrixCore::kLockTimeoutMs));
    EXPECT_TRUE(groups.Lock(TTavrixCore::kLockTimeoutMs));
    TPtrArray<TMailRecipient> recipients;
    Road().CollectRecipients(*m_core->GetModel().GetOperatorStore().FindOperatorGroup(groupId),
                             action, recipients, onDuty, wholeGroup,
                             !action.GetExtraRecipients().IsEmpty(), channel);
    return TRecordingJobBuilder::FormatRecipients(recipients);
  }
};

TEST_F(TAlarmRoadTextsTest, Recipients) {
  const uint32_t alice = AddOperator("alice", "a@x; a2@x", "111", "pg-a");
  const uint32_t bob = AddOperator("bob", "b@x", "222", "");
  const uint32_t carol = AddOperator("carol", "", "", "pg-c");
  const uint32_t max = AddOperator("max", "m@x");
  const uint32_t quiet = AddOperator("quiet", "");
  const uint32_t withManager = AddGroup("with manager", {alice, bob, carol}, max);
  const uint32_t withoutManager = AddGroup("without manager", {alice, bob, carol}, 0);
  const uint32_t silentManager = AddGroup("silent manager", {alice, bob}, quiet);
  const uint32_t goneManager = AddGroup("gone manager", {alice, carol}, 999);
  static const struct {
    const char* name;
    int group;  // 0 with manager, 1 without, 2 silent manager, 3 manager missing
    std::vector<int> onDutyOperators;  // indexes: 0 alice, 1 bob, 2 carol
    bool onDuty;
    bool wholeGroup;
    const char* extra;
    int substituteOfAlice;  // -1 none, else index; 9: an id with no operator
    uint32_t channel;
    const char* expected;
  } kCases[] = {
      {"on duty", 0, {0}, true, false, "", -1, 1, "[alice: a@x, a2@x]"},
      {"nobody on duty: the manager", 0, {}, true, false, "", -1, 1, "[max: m@x]"},
      {"no manager: every operator with an address", 1, {}, true, false, "", -1, 1,
       "[alice: a@x, a2@x] [bob: b@x]"},
      {"manager without an address: nobody", 2, {}, true, false, "", -1, 1, ""},
      {"manager id names nobody: the group", 3, {}, true, false, "", -1, 1, "[alice: a@x, a2@x]"},
      {"extra recipient only", 0, {0}, false, false, "x@y, z@y", -1, 1,
       "[Extra recipient: x@y, z@y]"},
      {"on duty and extra", 0, {1}, true, false, "x@y", -1, 1, "[bob: b@x] [Extra recipient: x@y]"},
      {"substitute takes the place", 0, {0}, true, false, "", 1, 1, "[bob: b@x]"},
      {"substitute missing: skipped, then the manager", 0, {0}, true, false, "", 9, 1,
       "[max: m@x]"},
      {"whole group, mail", 0, {}, false, true, "", -1, 1, "[alice: a@x, a2@x] [bob: b@x]"},
      {"whole group, SMS", 0, {}, false, true, "", -1, 2, "[alice: 111] [bob: 222]"},
      {"whole group, PageGate lists empty ids too", 0, {}, false, true, "", -1, 3,
       "[alice: pg-a] [bob: ] [carol: pg-c]"},
  };
  const uint32_t groups[] = {withManager, withoutManager, silentManager, goneManager};
  const uint32_t operators[] = {alice, bob, carol};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    m_factory.operatorsOnDuty.clear();
    for (const int index : c.onDutyOperators) m_factory.operatorsOnDuty.push_back(operators[index]);
    {
      TWriteGuard lock(m_core->GetModel().GetOperatorStore().GetOperatorLock());
      ASSERT_TRUE(lock.Lock(TTavrixCore::kLockTimeoutMs));
      const uint32_t substitute = c.substituteOfAlice < 0 ? 0
                                  : c.substituteOfAlice == 9 ? 999
                                  : operators[c.substituteOfAlice];
      m_core->GetModel().GetOperatorStore().FindOperator(alice)->SetSubstituteId(substitute);
    }
    TAlarmAction action;
    action.SetExtraRecipients(c.extra);
    EXPECT_EQ(Recipients(groups[c.group], action, c.onDuty, c.wholeGroup, c.channel), c.expected);
  }
}

TEST_F(TAlarmRoadTextsTest, Placeholders) {
  SetError("Connection refused");
  {
    TWriteGuard lock(m_agent->GetLock());
    ASSERT_TRUE(lock.Lock(TTavrixCore::kLockTimeoutMs));
    m_agent->SetResultText("result text");
  }
  TPtrArray<TMailRecipient> recipients;
  TMailRecipient alice("alice", "a@x");
  alice.AddAddress("a2@x");
  recipients.Add(alice);
  recipients.Add(TMailRecipient("Extra recipient", "e@y"));

  static constexpr const char* kAll = "%T|%G|%I|%C|%P|%O|%N|%S|%D|%A|%L|%X|%U|%E2|%E";
  static const struct {
    const char* name;
    const char* templateText;
    bool subject;
    bool shortForm;
    Encoding encoding;
    const char* expected;
  } kCases[] = {
      {"plain values", "%T|%O|%A|%D|%N|%P|%I|%S|%C|%X", false, false, Encoding::kPlain,
       "2023/11/14 22:13|host1|agent1|10.0.0.5|Net 1|Jo|Customer|Main host|result text|note\n"},
      {"distribution list", "%L", false, false, Encoding::kPlain,
       "alice (a@x, a2@x)\nExtra recipient (e@y)\n"},
      {"latest error then with time", "%E2%E", false, false, Encoding::kPlain,
       "Connection refused\n2023-11-14 22:13\nConnection refused\n"},
      {"chart without attachments", "a%Gb", false, false, Encoding::kPlain, "a<br>b"},
      {"every placeholder in a subject", kAll, true, false, Encoding::kPlain,
       "2023/11/14 22:13||||Jo|host1|Net 1||10.0.0.5|agent1|||||"},
      {"every placeholder, short", kAll, false, true, Encoding::kPlain,
       "2023/11/14 22:13|[removed]|[removed]|result text|Jo|host1|Net 1|[removed]|10.0.0.5|"
       "agent1|[removed]|[removed]|[removed]|[removed]|[removed]"},
      {"every placeholder, URL-encoded", kAll, false, false, Encoding::kUrl,
       "2023%2F11%2F14%2022%3A13|<br>|Customer|result%20text|Jo|host1|Net%201|Main%20host|"
       "10.0.0.5|agent1|alice (a@x, a2@x)\nExtra recipient (e@y)\n|note%0A||"
       "Connection%20refused%0A|2023-11-14%2022%3A13%0AConnection%20refused%0A"},
      {"subject: long values give nothing, %C too",
       "%O|%A|%S|%I|%C|%E|%E2|%L|%X|%U|%G", true, false, Encoding::kPlain, "host1|agent1|||||||||"},
      {"short: long values removed", "%O|%S|%I|%C|%E|%E2|%L|%X|%U|%G", false, true,
       Encoding::kPlain,
       "host1|[removed]|[removed]|result text|[removed]|[removed]|[removed]|[removed]|[removed]|"
       "[removed]"},
      {"subject and short", "%C|%E|%L", true, true, Encoding::kPlain, "|[removed]|[removed]"},
      {"default alarm subject, short", "OVT - Alarm - %O - %A", true, true, Encoding::kPlain,
       "OVT - Alarm - host1 - agent1"},
      {"URL-encoded values", "%T|%N|%E2|%S", false, false, Encoding::kUrl,
       "2023%2F11%2F14%2022%3A13|Net%201|Connection%20refused%0A|Main%20host"},
      {"URL: the list and removals stay", "%L|%E", false, true, Encoding::kUrl,
       "[removed]|[removed]"},
      {"URL: %L is not encoded", "%L", false, false, Encoding::kUrl,
       "alice (a@x, a2@x)\nExtra recipient (e@y)\n"},
      {"shell words", "x %O %C", false, false, Encoding::kShellQuote, "x 'host1' 'result text'"},
      {"no placeholder", "%%O 100% %Z %", false, false, Encoding::kPlain, "%host1 100% %Z %"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TNotificationInput input;
    input.subject = c.subject;
    input.shortForm = c.shortForm;
    input.recipients = &recipients;
    input.treeNote = "note\n";
    input.operatorText = "Jo";
    input.customerText = "Customer";
    input.networkName = "Net 1";
    input.encoding = c.encoding;
    EXPECT_EQ(Expand(c.templateText, input), c.expected);
  }
}

TEST_F(TAlarmRoadTextsTest, InsertedValuesAreNeverExpandedAgain) {
  m_agent->SetName("%A");
  SetError("%U %O");
  m_object->SetName("%E");
  EXPECT_EQ(Expand("%A/%O/%E2", TNotificationInput()), "%A/%E/%U %O\n");
}

TEST_F(TAlarmRoadTextsTest, NoErrorNoAgent) {
  EXPECT_EQ(Expand("[%E][%E2]", TNotificationInput()), "[][]");
  TString out = "untouched";
  Road().NotificationBuilder(nullptr, "%O", TNotificationInput(), out);
  EXPECT_EQ(out.Str(), "untouched");
}

TEST_F(TAlarmRoadTextsTest, OperatorsOnDuty) {
  const uint32_t alice = AddOperator("alice", "a@x");
  const uint32_t bob = AddOperator("bob", "b@x");
  AddOperator("carol", "c@x");
  {
    TOperatorStore& store = m_core->GetModel().GetOperatorStore();
    TWriteGuard lock(store.GetOperatorLock());
    ASSERT_TRUE(lock.Lock(TTavrixCore::kLockTimeoutMs));
    store.FindOperator(alice)->SetInfo("Alice A", "555-1", "555-2", "", "", "");
    store.FindOperator(bob)->SetInfo("Bob B", "", "", "", "", "");
  }
  m_factory.operatorsOnDuty = {alice, bob};
  EXPECT_EQ(Expand("%U", TNotificationInput()), "Alice A Phone: 555-1 Cell: 555-2\nBob B\n");
}

TEST_F(TAlarmRoadTextsTest, HtmlBodyEscapesValues) {
  m_object->SetName("<b>&\nx");
  TMailPartArray attachments;
  TNotificationInput input;
  input.attachments = &attachments;
  bool html = false;
  // The agent shows one statistics value: one inline chart.
  EXPECT_EQ(Expand("<p>%O</p>\r\n%G", input, &html),
            "<html><body><p>&lt;b&gt;&amp;<br>x</p><br><img src=\"cid:image_0\"><p><br>"
            "</body></html>");
  EXPECT_TRUE(html);
  ASSERT_EQ(attachments.GetCount(), 1);
  EXPECT_EQ(attachments[0]->GetName().Str(), "image_0");
  EXPECT_EQ(attachments[0]->GetFileName().Str(), "graph_0.png");
  EXPECT_EQ(attachments[0]->GetKind(), TMailPart::kInlineImage);
  EXPECT_GE(attachments[0]->GetData().size(), TRecordingGraphRenderer::kSignatureSize);
  // A list that already holds parts keeps the text HTML, also without %G.
  EXPECT_EQ(Expand("<p>%O</p>", input, &html),
            "<html><body><p>&lt;b&gt;&amp;<br>x</p></body></html>");
  EXPECT_TRUE(html);
  // Without %G and parts the text stays plain.
  TMailPartArray none;
  input.attachments = &none;
  EXPECT_EQ(Expand("<p>%O</p>", input, &html), "<p><b>&\nx</p>");
  EXPECT_FALSE(html);
}

// ---- The actions ----

TEST_F(TAlarmRoadTextsTest, MailActionToTheGroup) {
  const uint32_t alice = AddOperator("alice", "a@x");
  const uint32_t group = AddGroup("ops", {alice});
  m_object->SetOperatorGroupId(group);
  const TRefPtr<TAlarmAction> mail = AddSingleAction(TAlarmAction::kSendMail);
  mail->SetMailToGroup(1);
  m_agent->SetAlarmMessage("Down: %O %E2 %L");
  SetError("refused");
  Outcome(TTavrixPlugin::kStatusAlarm);
  EXPECT_EQ(Calls("mail "),
            Lines{"mail 0 text/plain parts: to [alice: a@x] | OVT - Alarm - host1 - agent1 | "
                  "Down: host1 refused\n alice (a@x)\n"});
}

TEST_F(TAlarmRoadTextsTest, MailWithChartPlaceholderIsHtml) {
  m_factory.graphRendererMissing = true;  // no chart is drawn: still HTML
  const uint32_t alice = AddOperator("alice", "a@x");
  m_object->SetOperatorGroupId(AddGroup("ops", {alice}));
  AddSingleAction(TAlarmAction::kSendMail);
  m_object->SetName("<b>&\nx");
  m_agent->SetAlarmMessage("Object %O\r\n%G");
  Outcome(TTavrixPlugin::kStatusAlarm);
  EXPECT_EQ(Calls("mail "),
            Lines{"mail 0 text/html parts: to [alice: a@x] | OVT - Alarm - <b>&\nx - agent1 | "
                  "<html><body>Object &lt;b&gt;&amp;<br>x<br><br></body></html>"});
}

TEST_F(TAlarmRoadTextsTest, MailWithChartsCarriesThemAsInlineParts) {
  const uint32_t alice = AddOperator("alice", "a@x");
  m_object->SetOperatorGroupId(AddGroup("ops", {alice}));
  AddSingleAction(TAlarmAction::kSendMail);
  m_agent->SetAlarmMessage("%A%G");
  Outcome(TTavrixPlugin::kStatusAlarm);
  const Lines mails = Calls("mail ");
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].substr(0, 49), "mail 0 text/html parts: image_0=graph_0.png/2/10 ");
  EXPECT_NE(mails[0].find("| <html><body>agent1<img src=\"cid:image_0\"><p><br></body></html>"),
            std::string::npos);
}

TEST_F(TAlarmRoadTextsTest, MissingGroupMessages) {
  static const struct {
    uint32_t type;
    const char* message;
  } kCases[] = {
      {TAlarmAction::kSendMail,
       "Cant send mail to operators, cant find operator group for agent agent1 (Objekt host1)"},
      {TAlarmAction::kSendSms,
       "Cant send SMS to operators, cant find operatorgroup for agent agent1 (Objekt host1)"},
      {TAlarmAction::kPageGate,
       "Cant send message to PageGate, cant find operatorgroup for agent agent1 (Objekt host1)"},
      {TAlarmAction::kHttpRequest,
       "Cant send mail to operators, cant find operator group for agent agent1 (Objekt host1)"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.type);
    ResetModel();
    m_object->SetOperatorGroupId(77);
    AddSingleAction(c.type)->SetHttpUrl("h/x");
    Outcome(TTavrixPlugin::kStatusAlarm);
    EXPECT_EQ(Jobs(), Lines{std::string("log 0: ") + c.message});
  }
}

TEST_F(TAlarmRoadTextsTest, JobsOfTheOtherTypes) {
  const uint32_t alice = AddOperator("alice", "a@x", "0170", "pg-a");
  const uint32_t group = AddGroup("ops", {alice});
  m_object->SetMacAddress("00:11:22:33:44:55");
  static const struct {
    uint32_t type;
    const char* host;
    const char* expected;
  } kCases[] = {
      {TAlarmAction::kSendSms, "", "sms 5 to [alice: 0170] | S host1 Failure\n"},
      {TAlarmAction::kPageGate, "", "pagegate 5  to [alice: pg-a] | [removed]"},
      {TAlarmAction::kStopService, "", "service 5 7 10.0.0.5 svc"},
      {TAlarmAction::kRestartService, "other", "service 5 15 other svc"},
      {TAlarmAction::kClearEventLog, "", "clearlog 5 Application 10.0.0.5 backup.evt"},
      {TAlarmAction::kNetSend, "ws1", "netsend 5 ws1 user | [removed]"},
      {TAlarmAction::kWakeOnLan, "", "wol 5 00:11:22:33:44:55 10.0.0.5 3 4"},
      {TAlarmAction::kSnmpSet, "", "snmpset 5 10.0.0.5 public 1.3.6 7 1"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.type);
    m_recorder.Clear();
    m_agent->GetAlarmState().ResetAlarmLevel();
    m_object->SetOperatorGroupId(group);
    // The log group id of these jobs is the object's group.
    const TRefPtr<TAlarmAction> action = AddSingleAction(c.type);
    action->SetHost(c.host);
    action->SetServiceHost(c.host);
    action->SetServiceName("svc");
    action->SetLogName("Application");
    action->SetFileName("backup.evt");
    action->SetUser("user");
    action->SetShortMessage(1);
    action->SetSmsToGroup(1);
    action->SetPageGateToGroup(1);
    action->SetRetryDelay(3);
    action->SetRetryCount(4);
    action->SetSnmpCommunity("public");
    action->SetSnmpOid("1.3.6");
    action->SetSnmpValue("7");
    m_agent->SetAlarmMessage(c.type == TAlarmAction::kSendSms ? "S %O %E2" : "%E");
    SetError("Failure");
    // Groups get ids from one counter: give the group the id the expectations print.
    Outcome(TTavrixPlugin::kStatusAlarm);
    const Lines calls = Jobs();
    ASSERT_EQ(calls.size(), 1u);
    std::string expected = c.expected;
    expected.replace(expected.find(' ') + 1, 1, std::to_string(group));
    EXPECT_EQ(calls[0], expected);
  }
}

// The tree note reaches the notices; a command line leaves %X empty.
TEST_F(TAlarmRoadTextsTest, TreeNoteGoesToNoticesNotToCommands) {
  {
    TRefPtr<TDependencyTree> tree = MakeRef<TDependencyTree>();
    tree->SetName("core tree");
    TRefPtr<TDependencyLevel> level = MakeRef<TDependencyLevel>();
    level->AddNode(MakeRef<TDependencyNode>(1, 0, m_agent->GetId()).Get());
    tree->AddLevel(level.Get());
    TWriteGuard trees(m_core->GetModel().GetDependencyTreeStore().GetLock());
    ASSERT_TRUE(trees.Lock(TTavrixCore::kLockTimeoutMs));
    m_core->GetModel().GetDependencyTreeStore().AddDependencyTree(tree.Get());
  }
  m_agent->SetInDependencyTree(true);
  const uint32_t group = AddGroup("ops", {AddOperator("alice", "a@x")});
  m_object->SetOperatorGroupId(group);
  const auto list = AddList({{1, TAlarmAction::kSendMail, ""},
                             {1, TAlarmAction::kWindowsCommand, "/usr/local/bin/notify"}});
  list->GetActionAt(0)->SetMailToGroup(1);
  list->GetActionAt(1)->SetExecuteParameters("%X");
  m_agent->SetAlarmListId(list->GetId());
  m_agent->SetAlarmMessage("%X");
  Outcome(TTavrixPlugin::kStatusAlarm);
  EXPECT_EQ(Calls("mail "),
            Lines{"mail 0 text/plain parts: to [alice: a@x] | OVT - Alarm - host1 - agent1 | "
                  "Agent is a member of the dependency tree: core tree\nhost1 - agent1 [Alarm]\n"});
  EXPECT_EQ(Calls("command "),
            Lines{"command " + std::to_string(group) + " /usr/local/bin/notify <>"});
}

// An error text from the tested host reaches a command as one literal argument.
TEST_F(TAlarmRoadTextsTest, ErrorTextIsOneCommandArgument) {
  const char* hostile = "'; touch /tmp/x; ' $(id) `id`";
  const TRefPtr<TAlarmAction> command = AddSingleAction(TAlarmAction::kWindowsCommand);
  command->SetExecute("/usr/local/bin/notify");
  command->SetExecuteParameters("--host %D --error \"%E2\" -- %O");
  SetError(hostile);
  Outcome(TTavrixPlugin::kStatusAlarm);
  EXPECT_EQ(Calls("command "),
            Lines{"command 0 /usr/local/bin/notify <--host> <10.0.0.5> <--error> <" +
                  std::string(hostile) + "\n> <--> <host1>"});
}

// ... and a remote command as one single-quoted word, as a POSIX shell reads it.
TEST_F(TAlarmRoadTextsTest, ErrorTextIsOneQuotedWordOfARemoteCommand) {
  const std::string hostile = "'; touch /tmp/x; ' $(id)";
  const TRefPtr<TAlarmAction> remote = AddSingleAction(TAlarmAction::kRemoteCommand);
  remote->SetExecute("printf '%s|' %E2 %O");
  remote->SetPort(2222);
  remote->SetUser("root");
  SetError(hostile.c_str());
  Outcome(TTavrixPlugin::kStatusAlarm);
  const Lines calls = Calls("remote ");
  ASSERT_EQ(calls.size(), 1u);
  const std::string prefix = "remote 0 10.0.0.5:2222 root/ ssh | ";
  ASSERT_EQ(calls[0].substr(0, prefix.size()), prefix);
  const std::string command = calls[0].substr(prefix.size());
  EXPECT_EQ(command, "printf '%s|' ''\\''; touch /tmp/x; '\\'' $(id)\n' 'host1'");
  std::string output;
  ASSERT_FALSE(platform::ChildProcess::Run({"/bin/sh", "-c", command}, &output));
  EXPECT_EQ(output, hostile + "\n|host1|");
}

TEST_F(TAlarmRoadTextsTest, HttpRequestUrl) {
  const uint32_t alice = AddOperator("alice", "a@x");
  const uint32_t group = AddGroup("ops", {alice});
  m_object->SetName("a b/c");
  static const struct {
    const char* url;
    bool ssl;
    const char* expected;
  } kCases[] = {
      {"HTTPS://h/x?o=%O", false, "http https://h/x?o=a%20b%2Fc tls"},
      {"https://h/x", false, "http https://h/x tls"},
      {"h/x?l=%L", false, "http http://h/x?l=alice (a@x)\n plain"},
      {"http://h/x", false, "http http://h/x plain"},
      {"Http://h/x", false, "http http://h/x plain"},
      {"h/x", true, "http https://h/x tls"},
      {"http://h/x", true, "http https://h/x tls"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.url);
    m_recorder.Clear();
    m_agent->GetAlarmState().ResetAlarmLevel();
    m_object->SetOperatorGroupId(group);
    const TRefPtr<TAlarmAction> http = AddSingleAction(TAlarmAction::kHttpRequest);
    http->SetHttpUrl(c.url);
    http->SetHttps(c.ssl ? 1 : 0);
    Outcome(TTavrixPlugin::kStatusAlarm);
    const Lines calls = Calls("http ");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].substr(0, std::string(c.expected).size()), c.expected);
  }
}

}  // namespace
}  // namespace ov
