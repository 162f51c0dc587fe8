// The alarm road's notification texts and their recipients: who gets a notice of an action
// and what its texts say once the placeholders are expanded.
#include <ctime>
#include <string>
#include <vector>

#include "core/IScheduler.h"
#include "core/NotificationText.h"
#include "core/TAlarmRoad.h"
#include "core/TDependencyNode.h"
#include "core/TDependencyTree.h"
#include "core/TListLocks.h"
#include "core/TModel.h"
#include "core/TNetwork.h"
#include "core/TOperator.h"
#include "core/TOperatorGroup.h"
#include "core/TTavrixCore.h"
#include "core/TTavrixObject.h"
#include "core/TTavrixPlugin.h"
#include "foundation/Escaping.h"
#include "foundation/TPropertyRecord.h"
#include "foundation/TReadGuard.h"
#include "foundation/TRefPtr.h"
#include "model/TAlarmAction.h"

namespace ov {

namespace {

constexpr const char* kRemoved = "[removed]";

std::tm LocalTime(int64_t seconds) {
  const std::time_t value = static_cast<std::time_t>(seconds);
  std::tm local{};
  localtime_r(&value, &local);
  return local;
}

const char* StatusText(uint32_t status) {
  switch (status) {
    case TTavrixPlugin::kStatusOk:
      return "Ok";
    case TTavrixPlugin::kStatusFailed:
      return "Failed";
    case TTavrixPlugin::kStatusAlarm:
      return "Alarm";
    default:
      return "Unknown";
  }
}

// The template as an HTML body, its CR LF line breaks as <br>.
std::string WrapAsHtmlBody(const std::string& text) {
  std::string converted;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      converted += "<br>";
      ++i;
    } else {
      converted += text[i];
    }
  }
  return "<html><body>" + converted + "</body></html>";
}

// A value as it goes into the text: HTML-escaped in an HTML body, then encoded for its use.
// markup: text the builder made for an HTML body; urlEncode: the column of the value.
void InsertValue(std::string& out, const TString& value, bool html,
                 TNotificationInput::TEncoding encoding, bool markup, bool urlEncode) {
  TString safe = html && !markup ? HtmlEscapeLines(value.View()) : value;
  switch (encoding) {
    case TNotificationInput::TEncoding::kUrl:
      if (urlEncode) safe = UrlEncodeReserved(safe);
      break;
    case TNotificationInput::TEncoding::kShellQuote:
      safe = QuoteForShell(safe);
      break;
    case TNotificationInput::TEncoding::kPlain:
      break;
  }
  out += safe.Str();
}

// %L: one line per recipient, its name and its addresses.
TString FormatDistributionList(const TPtrArray<TMailRecipient>* recipients) {
  TString list;
  if (recipients == nullptr) return list;
  for (const TMailRecipient& recipient : *recipients) {
    list += recipient.GetName() + " (";
    for (int a = 0; a < recipient.GetAddresses().GetCount(); ++a) {
      if (a > 0) list += ", ";
      list += recipient.GetAddresses()[a];
    }
    list += ")\n";
  }
  return list;
}

// %E2: the latest error's message; %E: the same after the time it was logged.
TString FormatLatestError(const TAgentLogEntry* lastError, bool latest) {
  if (lastError == nullptr) return TString();
  if (latest) return lastError->GetMessage() + "\n";
  const std::tm at = LocalTime(lastError->GetTime());
  return TString::Formatted("%02d-%02d-%02d %02d:%02d", at.tm_year + 1900, at.tm_mon + 1,
                            at.tm_mday, at.tm_hour, at.tm_min) +
         "\n" + lastError->GetMessage() + "\n";
}

}  // namespace

// ---- Recipients ----

void TAlarmRoad::GetOperatorAddresses(const TOperator& op, uint32_t channel,
                                      TPtrArray<TString>& addresses) {
  switch (channel) {
    case kChannelMail:
      op.GetEmailList(addresses);
      break;
    case kChannelSms:
      op.GetSmsNumberList(addresses);
      break;
    case kChannelPageGate:
      addresses.Add(op.GetPageGateId());
      break;
    default:
      break;
  }
}

bool TAlarmRoad::AddOperatorRecipient(const TOperator& op, uint32_t channel,
                                      TPtrArray<TMailRecipient>& recipients) {
  TPtrArray<TString> addresses;
  GetOperatorAddresses(op, channel, addresses);
  TMailRecipient recipient;
  recipient.SetName(op.GetUserName());
  for (TString& address : addresses) {
    // "a@x; b@x" lists carry blanks after the separators; a PageGate id counts even empty.
    address.Trim();
    if (!address.IsEmpty() || channel == kChannelPageGate) recipient.AddAddress(address);
  }
  if (recipient.GetAddresses().GetCount() == 0) return false;
  recipients.Add(recipient);
  return true;
}

void TAlarmRoad::CollectRecipients(const TOperatorGroup& group, const TAlarmAction& action,
                                   TPtrArray<TMailRecipient>& recipients, bool onDuty,
                                   bool wholeGroup, bool extraRecipient, uint32_t channel) {
  // One look at the duty schedule for the whole group: a busy scheduler costs one wait, not
  // one per operator.
  TListLocks scheduler(m_locks, {{TListLocks::kScheduler, TListLocks::kRead}});
  IScheduler* dutySchedule = m_core.GetScheduler();
  const bool schedule =
      onDuty && scheduler.Lock(TTavrixCore::kLockTimeoutMs) && dutySchedule != nullptr;
  for (const uint32_t operatorId : group.GetOperatorIds()) {
    const TOperator* op = m_core.GetModel().GetOperatorStore().FindOperator(operatorId);
    if (op == nullptr) continue;
    const bool selected = wholeGroup || (schedule && dutySchedule->IsOperatorOnDuty(op->GetId()));
    // A substitute takes the operator's place with the duty decision made for the operator.
    if (op->GetSubstituteId() != 0) {
      op = m_core.GetModel().GetOperatorStore().FindOperator(op->GetSubstituteId());
      if (op == nullptr) continue;
    }
    if (selected) AddOperatorRecipient(*op, channel, recipients);
  }
  scheduler.Unlock();
  if (extraRecipient && !action.GetExtraRecipients().IsEmpty()) {
    recipients.Add(TMailRecipient("Extra recipient", action.GetExtraRecipients()));
  }
  if (recipients.GetCount() != 0) return;
  if (const TOperator* manager =
          m_core.GetModel().GetOperatorStore().FindOperator(group.GetLeaderId())) {
    AddOperatorRecipient(*manager, channel, recipients);
    return;
  }
  for (const uint32_t operatorId : group.GetOperatorIds()) {
    if (const TOperator* op = m_core.GetModel().GetOperatorStore().FindOperator(operatorId)) {
      AddOperatorRecipient(*op, channel, recipients);
    }
  }
}

// ---- Texts ----

TString TAlarmRoad::BuildDependencyTreeNote(uint32_t agentId) {
  TString note;
  for (int t = 0; t < m_core.GetModel().GetDependencyTreeStore().GetDependencyTreeCount(); ++t) {
    const TRefPtr<TDependencyTree> tree =
        m_core.GetModel().GetDependencyTreeStore().GetDependencyTree(t);
    TReadGuard treeLock(tree->GetLock());
    if (!treeLock.Lock(TTavrixCore::kLockTimeoutMs)) continue;
    TRefPtr<TDependencyNode> node = tree->FindNodeByAgent(agentId);
    if (!node) continue;
    note += TString::Formatted("Agent is a member of the dependency tree: %s\n",
                               tree->GetName().CStr());
    // The chain from the agent up to the root; a loop ends it.
    std::vector<TRefPtr<TTavrixPlugin>> chain;
    std::vector<uint32_t> visited;
    while (node) {
      bool seen = false;
      for (const uint32_t id : visited) seen = seen || id == node->GetId();
      if (seen) break;
      visited.push_back(node->GetId());
      if (node->GetAgentId() != 0) {
        if (TRefPtr<TTavrixPlugin> agent =
                m_core.GetModel().GetObjectStore().FindPlugin(node->GetAgentId()))
          chain.push_back(agent);
      }
      node = node->GetParentId() != 0 ? tree->FindNode(node->GetParentId()) : nullptr;
    }
    int written = 0;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it, ++written) {
      TTavrixPlugin& member = **it;
      const TRefPtr<TTavrixObject> object = TModel::OwningObject(member);
      // The agent itself is locked by the caller; the others are read under their own lock.
      uint32_t status = 0;
      if (member.GetId() == agentId) {
        status = member.GetStatus();
      } else {
        TReadGuard memberLock(member.GetLock());
        if (memberLock.Lock(TTavrixCore::kLockTimeoutMs)) status = member.GetStatus();
      }
      note += TString(std::string(static_cast<size_t>(written), ' '));
      note += TString::Formatted("%s - %s [%s]\n", object ? object->GetName().CStr() : "",
                                 member.GetName().CStr(), StatusText(status));
    }
  }
  return note;
}

TString TAlarmRoad::BuildOnDutyText(bool operatorsLockHeld) {
  TListLocks locks(m_locks, {{TListLocks::kScheduler, TListLocks::kRead}});
  if (!operatorsLockHeld) locks.Add(TListLocks::kOperators, TListLocks::kRead);
  IScheduler* dutySchedule = m_core.GetScheduler();
  if (!locks.Lock(TTavrixCore::kLockTimeoutMs) || dutySchedule == nullptr) return TString();
  TString text;
  for (int i = 0; i < m_core.GetModel().GetOperatorStore().GetOperatorCount(); ++i) {
    const TOperator* op = m_core.GetModel().GetOperatorStore().GetOperator(i);
    if (!dutySchedule->IsOperatorOnDuty(op->GetId())) continue;
    TString name, phone, cellular, address1, address2, other;
    op->GetInfo(name, phone, cellular, address1, address2, other);
    text += name;
    if (!phone.IsEmpty()) text += " Phone: " + phone;
    if (!cellular.IsEmpty()) text += " Cell: " + cellular;
    text += "\n";
  }
  return text;
}

// One expansion of a template for an agent: what its placeholders read, each looked up once.
struct TAlarmRoad::TExpansion {
  TExpansion(TTavrixPlugin& expandedAgent, const TNotificationInput& expandedInput)
      : agent(expandedAgent), input(expandedInput) {}

  TTavrixPlugin& agent;
  const TNotificationInput& input;
  TRefPtr<TTavrixObject> object;
  TString timeText;
  bool html = false;
  bool removeLong = false;
  TString longRemoved;
  const TAgentLogEntry* lastError = nullptr;
  bool onDutyDone = false;
  TString onDuty;
  bool chartsDone = false;
  TString charts;
};

bool TAlarmRoad::NotificationBuilder(TTavrixPlugin* agent, const TString& templateText,
                                     const TNotificationInput& input, TString& output) {
  if (agent == nullptr) return false;
  TExpansion expansion(*agent, input);
  expansion.object = TModel::OwningObject(*agent);

  const std::tm now = LocalTime(m_core.NowSeconds());
  expansion.timeText = TString::Formatted("%d/%d/%d %02d:%02d", now.tm_year + 1900, now.tm_mon + 1,
                                          now.tm_mday, now.tm_hour, now.tm_min);

  std::string text = templateText.Str();
  expansion.html = input.attachments != nullptr &&
                   (templateText.Find("%G") >= 0 || input.attachments->GetCount() > 0);
  if (expansion.html) text = WrapAsHtmlBody(text);

  expansion.removeLong = input.subject || input.shortForm;
  expansion.longRemoved = input.shortForm ? kRemoved : "";
  const int errorCount = agent->GetErrorLogCount();
  expansion.lastError = errorCount > 0 ? agent->GetErrorLogEntry(errorCount - 1) : nullptr;

  // One pass from the left: an inserted value is never searched again, so text from outside
  // (an error message, an object name) cannot call for more values or break out of its
  // quoting.
  std::string out;
  out.reserve(text.size() + 256);
  for (size_t i = 0; i < text.size(); ++i) {
    const size_t length =
        text[i] == '%' && i + 1 < text.size() ? InsertPlaceholder(expansion, text, i, out) : 0;
    if (length == 0) {
      out += text[i];
      continue;
    }
    i += length - 1;
  }
  output = TString(std::move(out));
  return expansion.html;
}

TString TAlarmRoad::ShortValue(const TExpansion& expansion, char kind) {
  const TRefPtr<TTavrixObject>& object = expansion.object;
  switch (kind) {
    case 'T':
      return expansion.timeText;
    case 'C':
      return expansion.input.subject ? TString() : expansion.agent.GetResultText();
    case 'P':
      return expansion.input.operatorText;
    case 'O':
      return object ? object->GetName() : TString();
    case 'N':
      return expansion.input.networkName;
    case 'D':
      return object ? object->GetDestination() : TString();
    default:
      return expansion.agent.GetName();
  }
}

size_t TAlarmRoad::InsertPlaceholder(TExpansion& expansion, const std::string& text, size_t at,
                                     std::string& out) {
  const TNotificationInput& input = expansion.input;
  const bool removeLong = expansion.removeLong;
  const auto insert = [&](const TString& value, bool markup, bool urlEncode) {
    InsertValue(out, value, expansion.html, input.encoding, markup, urlEncode);
  };
  // A long value: "[removed]" in the short form, nothing in a subject.
  const auto insertLong = [&](const TString& value) {
    insert(removeLong ? expansion.longRemoved : value, false, !removeLong);
  };
  const char kind = text[at + 1];
  switch (kind) {
    case 'T':
    case 'C':
    case 'P':
    case 'O':
    case 'N':
    case 'D':
    case 'A':
      insert(ShortValue(expansion, kind), false, true);
      return 2;
    case 'G':
      if (removeLong) {
        insert(expansion.longRemoved, false, false);
      } else if (input.attachments == nullptr) {
        insert("<br>", true, false);
      } else {
        if (!expansion.chartsDone) {
          expansion.charts = AppendChartParts(expansion.agent, *input.attachments);
          expansion.chartsDone = true;
        }
        insert(expansion.charts, true, false);
      }
      return 2;
    case 'I':
      insertLong(input.customerText);
      return 2;
    case 'S':
      insertLong(expansion.object ? expansion.object->GetDescription() : TString());
      return 2;
    case 'L':
      insert(removeLong ? expansion.longRemoved : FormatDistributionList(input.recipients), false,
             false);
      return 2;
    case 'X':
      insertLong(input.treeNote);
      return 2;
    case 'U':
      if (!removeLong && !expansion.onDutyDone) {
        expansion.onDuty = BuildOnDutyText(input.operatorsLockHeld);
        expansion.onDutyDone = true;
      }
      insertLong(expansion.onDuty);
      return 2;
    case 'E': {
      // %E2 is matched before %E.
      const bool latest = at + 2 < text.size() && text[at + 2] == '2';
      insertLong(removeLong ? TString() : FormatLatestError(expansion.lastError, latest));
      return latest ? 3 : 2;
    }
    default:
      return 0;
  }
}

TString TAlarmRoad::AppendChartParts(TTavrixPlugin& agent, TMailPartArray& attachments) {
  // One PNG per displayed statistics value of the agent.
  TPtrArray<std::vector<uint8_t>> images;
  TPtrArray<uint32_t> sizes;
  TPropertyRecord record;
  agent.GetStatisticsCharts(images, sizes, record, -1, TTavrixPlugin::kChartWidth,
                            TTavrixPlugin::kChartHeight, true);
  TString markup;
  for (int i = 0; i < images.GetCount(); ++i) {
    if (images[i].empty()) continue;
    const TString contentId = TString::Formatted("image_%d", i);
    attachments.Add(MakeRef<TMailPart>(contentId, TString::Formatted("graph_%d.png", i),
                                       TMailPart::kInlineImage, std::move(images[i])));
    markup += TString::Formatted("<img src=\"cid:%s\"><p>", contentId.CStr());
  }
  markup += "<br>";
  return markup;
}

}  // namespace ov
