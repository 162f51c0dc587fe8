// The manager's alarm action runner and the notification texts: one action of an alarm or
// restart list becomes one job for the action thread, with its recipients and its texts.
#include <ctime>
#include <string>
#include <vector>

#include "core/IActionJobBuilder.h"
#include "core/IScheduler.h"
#include "core/NotificationText.h"
#include "core/TCoreFactory.h"
#include "core/TDependencyNode.h"
#include "core/TDependencyTree.h"
#include "core/TListLocks.h"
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
    case TTavrixPlugin::kStatusOk: return "Ok";
    case TTavrixPlugin::kStatusFailed: return "Failed";
    case TTavrixPlugin::kStatusAlarm: return "Alarm";
    default: return "Unknown";
  }
}

// "http://" or "https://" and the rest of a configured request URL: a URL given with https
// keeps it and always means TLS; otherwise everything up to the first "http://" is dropped
// and the SSL switch chooses the scheme.
TString NormaliseHttpUrl(const TString& configured, bool& ssl) {
  TString url = configured;
  url.Trim();
  if (url.Find("https://", true) == 0) {
    ssl = true;
    return "https://" + url.Range(8, url.GetLength());
  }
  const int http = url.Find("http://", true);
  const TString address = http >= 0 ? url.Range(http + 7, url.GetLength()) : url;
  return (ssl ? "https://" : "http://") + address;
}

}  // namespace

// ---- Recipients ----

void TTavrixCore::GetOperatorAddresses(const TOperator& op, uint32_t channel,
                                       TPtrArray<TString>& addresses) {
  switch (channel) {
    case kChannelMail: op.GetEmailList(addresses); break;
    case kChannelSms: op.GetSmsNumberList(addresses); break;
    case kChannelPageGate: addresses.Add(op.GetPageGateId()); break;
    default: break;
  }
}

bool TTavrixCore::AddOperatorRecipient(const TOperator& op, uint32_t channel,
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

void TTavrixCore::CollectRecipients(const TOperatorGroup& group, const TAlarmAction& action,
                                    TPtrArray<TMailRecipient>& recipients, bool onDuty,
                                    bool wholeGroup, bool extraRecipient, uint32_t channel) {
  // One look at the duty schedule for the whole group: a busy scheduler costs one wait, not
  // one per operator.
  TListLocks scheduler(m_listLocks, {{TListLocks::kScheduler, TListLocks::kRead}});
  const bool schedule = onDuty && scheduler.Lock(kLockTimeoutMs) && m_scheduler;
  for (const uint32_t operatorId : group.GetOperatorIds()) {
    const TOperator* op = FindOperator(operatorId);
    if (op == nullptr) continue;
    const bool selected = wholeGroup || (schedule && m_scheduler->IsOperatorOnDuty(op->GetId()));
    // A substitute takes the operator's place with the duty decision made for the operator.
    if (op->GetSubstituteId() != 0) {
      op = FindOperator(op->GetSubstituteId());
      if (op == nullptr) continue;
    }
    if (selected) AddOperatorRecipient(*op, channel, recipients);
  }
  scheduler.Unlock();
  if (extraRecipient && !action.GetExtraRecipients().IsEmpty()) {
    recipients.Add(TMailRecipient("Extra recipient", action.GetExtraRecipients()));
  }
  if (recipients.GetCount() != 0) return;
  if (const TOperator* manager = FindOperator(group.GetLeaderId())) {
    AddOperatorRecipient(*manager, channel, recipients);
    return;
  }
  for (const uint32_t operatorId : group.GetOperatorIds()) {
    if (const TOperator* op = FindOperator(operatorId)) {
      AddOperatorRecipient(*op, channel, recipients);
    }
  }
}

// ---- Texts ----

TString TTavrixCore::BuildDependencyTreeNote(uint32_t agentId) {
  TString note;
  for (const TRefPtr<TDependencyTree>& tree : m_dependencyTrees) {
    TReadGuard treeLock(tree->GetLock());
    if (!treeLock.Lock(kLockTimeoutMs)) continue;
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
        if (TRefPtr<TTavrixPlugin> agent = m_objectStore.FindPlugin(node->GetAgentId())) {
          chain.push_back(agent);
        }
      }
      node = node->GetParentId() != 0 ? tree->FindNode(node->GetParentId()) : nullptr;
    }
    int written = 0;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it, ++written) {
      TTavrixPlugin& member = **it;
      const TRefPtr<TTavrixObject> object = OwningObject(member);
      // The agent itself is locked by the caller; the others are read under their own lock.
      uint32_t status = 0;
      if (member.GetId() == agentId) {
        status = member.GetStatus();
      } else {
        TReadGuard memberLock(member.GetLock());
        if (memberLock.Lock(kLockTimeoutMs)) status = member.GetStatus();
      }
      note += TString(std::string(static_cast<size_t>(written), ' '));
      note += TString::Formatted("%s - %s [%s]\n", object ? object->GetName().CStr() : "",
                                 member.GetName().CStr(), StatusText(status));
    }
  }
  return note;
}

TString TTavrixCore::BuildOnDutyText(bool operatorsLockHeld) {
  TListLocks locks(m_listLocks, {{TListLocks::kScheduler, TListLocks::kRead}});
  if (!operatorsLockHeld) locks.Add(TListLocks::kOperators, TListLocks::kRead);
  if (!locks.Lock(kLockTimeoutMs) || !m_scheduler) return TString();
  TString text;
  for (const TRefPtr<TOperator>& op : m_operators) {
    if (!m_scheduler->IsOperatorOnDuty(op->GetId())) continue;
    TString name, phone, cellular, address1, address2, other;
    op->GetInfo(name, phone, cellular, address1, address2, other);
    text += name;
    if (!phone.IsEmpty()) text += " Phone: " + phone;
    if (!cellular.IsEmpty()) text += " Cell: " + cellular;
    text += "\n";
  }
  return text;
}

bool TTavrixCore::NotificationBuilder(TTavrixPlugin* agent, const TString& templateText,
                                      const TNotificationInput& input, TString& output) {
  if (agent == nullptr) return false;
  const TRefPtr<TTavrixObject> object = OwningObject(*agent);

  const std::tm now = LocalTime(NowSeconds());
  const TString timeText = TString::Formatted("%d/%d/%d %02d:%02d", now.tm_year + 1900,
                                              now.tm_mon + 1, now.tm_mday, now.tm_hour,
                                              now.tm_min);

  std::string text = templateText.Str();
  const bool html = input.attachments != nullptr &&
                    (templateText.Find("%G") >= 0 || input.attachments->GetCount() > 0);
  if (html) {
    std::string converted;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
        converted += "<br>";
        ++i;
      } else {
        converted += text[i];
      }
    }
    text = "<html><body>" + converted + "</body></html>";
  }

  const bool removeLong = input.subject || input.shortForm;
  const TString longRemoved = input.shortForm ? kRemoved : "";
  const int errorCount = agent->GetErrorLogCount();
  const TAgentLogEntry* lastError =
      errorCount > 0 ? agent->GetErrorLogEntry(errorCount - 1) : nullptr;
  bool onDutyDone = false;
  TString onDuty;
  bool chartsDone = false;
  TString charts;

  // A value as it goes into the text: HTML-escaped in an HTML body, then encoded for its use.
  // markup: text this builder made for an HTML body; urlEncode: the column of the value.
  const auto insert = [&](std::string& out, const TString& value, bool markup, bool urlEncode) {
    TString safe = html && !markup ? HtmlEscapeLines(value.View()) : value;
    switch (input.encoding) {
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
  };

  // One pass from the left: an inserted value is never searched again, so text from outside
  // (an error message, an object name) cannot call for more values or break out of its
  // quoting. %E2 is matched before %E.
  std::string out;
  out.reserve(text.size() + 256);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%' || i + 1 >= text.size()) {
      out += text[i];
      continue;
    }
    const char kind = text[i + 1];
    size_t length = 2;
    switch (kind) {
      case 'T':
        insert(out, timeText, false, true);
        break;
      case 'G':
        if (removeLong) {
          insert(out, longRemoved, false, false);
        } else if (input.attachments == nullptr) {
          insert(out, "<br>", true, false);
        } else {
          if (!chartsDone) {
            charts = AppendChartParts(*agent, *input.attachments);
            chartsDone = true;
          }
          insert(out, charts, true, false);
        }
        break;
      case 'I':
        insert(out, removeLong ? longRemoved : input.customerText, false, !removeLong);
        break;
      case 'C':
        insert(out, input.subject ? TString() : agent->GetResultText(), false, true);
        break;
      case 'P':
        insert(out, input.operatorText, false, true);
        break;
      case 'O':
        insert(out, object ? object->GetName() : TString(), false, true);
        break;
      case 'N':
        insert(out, input.networkName, false, true);
        break;
      case 'S':
        insert(out, removeLong ? longRemoved : (object ? object->GetDescription() : TString()),
               false, !removeLong);
        break;
      case 'D':
        insert(out, object ? object->GetDestination() : TString(), false, true);
        break;
      case 'A':
        insert(out, agent->GetName(), false, true);
        break;
      case 'L': {
        TString list;
        if (!removeLong && input.recipients != nullptr) {
          for (const TMailRecipient& recipient : *input.recipients) {
            list += recipient.GetName() + " (";
            for (int a = 0; a < recipient.GetAddresses().GetCount(); ++a) {
              if (a > 0) list += ", ";
              list += recipient.GetAddresses()[a];
            }
            list += ")\n";
          }
        }
        insert(out, removeLong ? longRemoved : list, false, false);
        break;
      }
      case 'X':
        insert(out, removeLong ? longRemoved : input.treeNote, false, !removeLong);
        break;
      case 'U':
        if (!removeLong && !onDutyDone) {
          onDuty = BuildOnDutyText(input.operatorsLockHeld);
          onDutyDone = true;
        }
        insert(out, removeLong ? longRemoved : onDuty, false, !removeLong);
        break;
      case 'E': {
        const bool latest = i + 2 < text.size() && text[i + 2] == '2';
        if (latest) length = 3;
        TString value;
        if (removeLong) {
          value = longRemoved;
        } else if (lastError != nullptr && latest) {
          value = lastError->GetMessage() + "\n";
        } else if (lastError != nullptr) {
          const std::tm at = LocalTime(lastError->GetTime());
          value = TString::Formatted("%02d-%02d-%02d %02d:%02d", at.tm_year + 1900,
                                     at.tm_mon + 1, at.tm_mday, at.tm_hour, at.tm_min) +
                  "\n" + lastError->GetMessage() + "\n";
        }
        insert(out, value, false, !removeLong);
        break;
      }
      default:
        out += text[i];
        continue;
    }
    i += length - 1;
  }
  output = TString(std::move(out));
  return html;
}

TString TTavrixCore::AppendChartParts(TTavrixPlugin& agent, TMailPartArray& attachments) {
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

// ---- The action runner ----

void TTavrixCore::ExecuteAlarmAction(TTavrixPlugin& agent, TAlarmAction& action, bool alarm) {
  if (m_actionsDisabled.load()) return;
  const TRefPtr<TTavrixPlugin> holdAgent(&agent);
  const TRefPtr<TAlarmAction> holdAction(&action);
  const TRefPtr<TTavrixObject> object = OwningObject(agent);
  const uint32_t groupId = object ? object->GetOperatorGroupId() : 0;
  const TString objectName = object ? object->GetName() : TString();
  const TString objectAddress = object ? object->GetDestination() : TString();
  const uint32_t type = action.GetType();

  IActionJobBuilder* jobs = m_factory.GetActionJobBuilder();
  if (jobs == nullptr) {
    // Without the action subsystem nothing can be sent: say so rather than stay silent.
    if (type != TAlarmAction::kRebootHost && type != TAlarmAction::kListReset &&
        type != TAlarmAction::kFtpTransfer && type != TAlarmAction::kCreateReport &&
        type >= TAlarmAction::kSendMail && type <= TAlarmAction::kHttpRequest) {
      LogSystemMessage("Can not add an alarm action", groupId);
    }
    return;
  }

  // Only the notices show the tree note (%X): the command lines leave it empty and the host
  // actions build no text at all, so neither walks the dependency trees for it.
  const bool notice = type == TAlarmAction::kSendMail || type == TAlarmAction::kSendSms ||
                      type == TAlarmAction::kPageGate || type == TAlarmAction::kNetSend ||
                      type == TAlarmAction::kHttpRequest;
  const bool buildsText =
      notice || type == TAlarmAction::kWindowsCommand || type == TAlarmAction::kRemoteCommand;
  TNotificationInput input;
  if (notice && agent.IsInDependencyTree()) {
    TListLocks locks(m_listLocks, {{TListLocks::kDependencyTrees, TListLocks::kRead},
                                   {TListLocks::kObjects, TListLocks::kRead}});
    if (locks.Lock(kLockTimeoutMs)) {
      input.treeNote = BuildDependencyTreeNote(agent.GetId());
    }
  }
  if (buildsText && object) {
    TListLocks objects(m_listLocks, {{TListLocks::kObjects, TListLocks::kRead}});
    if (objects.Lock(kLockTimeoutMs)) {
      if (const TRefPtr<TNetwork> network = m_objectStore.FindNetwork(object->GetNetworkId())) {
        input.customerText = network->GetCustomerName();
        input.networkName = network->GetName();
      }
    }
  }

  TString message = alarm ? agent.GetAlarmMessage() : agent.GetRestartMessage();
  if (message.IsEmpty()) message = alarm ? GetAlarmText() : GetRestartText();
  TString subject = alarm ? agent.GetAlarmSubject() : agent.GetRestartSubject();
  if (subject.IsEmpty()) subject = alarm ? GetAlarmSubject() : GetRestartSubject();

  // The group step of the notifying actions: recipients out of the object's operator group.
  // For mail, SMS and PageGate the locks stay held until the job is queued (the texts read
  // the operator list); the HTTP request gives them back once it has its recipients.
  TListLocks operatorLocks(m_listLocks, {{TListLocks::kOperators, TListLocks::kRead},
                                         {TListLocks::kOperatorGroups, TListLocks::kRead}});
  TPtrArray<TMailRecipient> recipients;
  enum class TGroupStep { kListed, kNoLocks, kNoGroup };
  const auto groupStep = [&](uint32_t channel, bool wholeGroup, const char* missingGroup) {
    if (!operatorLocks.Lock(kLockTimeoutMs)) return TGroupStep::kNoLocks;
    const TOperatorGroup* group = FindOperatorGroup(groupId);
    if (group == nullptr) {
      operatorLocks.Unlock();
      LogSystemMessage(TString::Formatted(missingGroup, agent.GetName().CStr(),
                                          objectName.CStr()),
                       0);
      return TGroupStep::kNoGroup;
    }
    CollectRecipients(*group, action, recipients, action.GetToOperatorOnDuty() != 0, wholeGroup,
                      !action.GetExtraRecipients().IsEmpty(), channel);
    input.operatorsLockHeld = true;
    return TGroupStep::kListed;
  };
  input.recipients = &recipients;

  switch (type) {
    case TAlarmAction::kSendMail: {
      if (groupStep(kChannelMail, action.GetMailToGroup() != 0,
                     "Cant send mail to operators, cant find operator group for agent %s "
                     "(Objekt %s)") != TGroupStep::kListed) {
        return;
      }
      input.shortForm = action.GetShortMessage() != 0;
      TMailPartArray attachments;
      input.attachments = &attachments;
      TString body;
      const bool html = NotificationBuilder(&agent, message, input, body);
      input.attachments = nullptr;
      input.subject = true;
      TString subjectText;
      NotificationBuilder(&agent, subject, input, subjectText);
      jobs->QueueMailJob(recipients, subjectText, body, attachments,
                         html ? "text/html" : "text/plain", 0);
      break;
    }
    case TAlarmAction::kSendSms: {
      if (groupStep(kChannelSms, action.GetSmsToGroup() != 0,
                     "Cant send SMS to operators, cant find operatorgroup for agent %s "
                     "(Objekt %s)") != TGroupStep::kListed) {
        return;
      }
      TString text;
      NotificationBuilder(&agent, message, input, text);
      jobs->QueueSmsJob(recipients, text, groupId);
      break;
    }
    case TAlarmAction::kPageGate: {
      if (groupStep(kChannelPageGate, action.GetPageGateToGroup() != 0,
                     "Cant send message to PageGate, cant find operatorgroup for agent %s "
                     "(Objekt %s)") != TGroupStep::kListed) {
        return;
      }
      input.shortForm = action.GetShortMessage() != 0;
      TString text;
      NotificationBuilder(&agent, message, input, text);
      jobs->QueuePageGateJob(recipients, GetPageGateHost(), text, groupId);
      break;
    }
    case TAlarmAction::kWindowsCommand: {
      // Split first, expand each argument afterwards: a value stays one argument whatever it
      // holds, and no shell ever reads it.
      input.recipients = nullptr;
      TPtrArray<TString> templates;
      SplitCommandArguments(action.GetExecuteParameters(), templates);
      TPtrArray<TString> arguments;
      for (const TString& argument : templates) {
        TString expanded;
        NotificationBuilder(&agent, argument, input, expanded);
        arguments.Add(expanded);
      }
      jobs->QueueWindowsCommandJob(action.GetExecute(), arguments, groupId);
      break;
    }
    case TAlarmAction::kRemoteCommand: {
      input.recipients = nullptr;
      input.encoding = TNotificationInput::TEncoding::kShellQuote;
      const TString host = action.GetHost().IsEmpty() ? objectAddress : action.GetHost();
      TString command;
      NotificationBuilder(&agent, action.GetExecute(), input, command);
      jobs->QueueRemoteCommandJob(command, host, action.GetPort(), action.GetUser(),
                                  action.GetPassword(), action.GetTelnet() != 0, groupId);
      break;
    }
    case TAlarmAction::kStopService:
    case TAlarmAction::kStartService:
    case TAlarmAction::kPauseService:
    case TAlarmAction::kContinueService:
    case TAlarmAction::kRestartService: {
      const TString host =
          action.GetServiceHost().IsEmpty() ? objectAddress : action.GetServiceHost();
      jobs->QueueServiceControlJob(type, host, action.GetServiceName(), groupId);
      break;
    }
    case TAlarmAction::kClearEventLog: {
      const TString host = action.GetHost().IsEmpty() ? objectAddress : action.GetHost();
      if (host.IsEmpty()) return;
      jobs->QueueClearEventLogJob(action.GetLogName(), host, action.GetFileName(), groupId);
      break;
    }
    case TAlarmAction::kNetSend: {
      input.recipients = nullptr;
      input.shortForm = action.GetShortMessage() != 0;
      TString text;
      NotificationBuilder(&agent, message, input, text);
      jobs->QueueNetSendJob(action.GetHost(), action.GetUser(), text, groupId);
      break;
    }
    case TAlarmAction::kWakeOnLan: {
      const TString mac =
          action.GetMac().IsEmpty() ? (object ? object->GetMacAddress() : TString())
                                    : action.GetMac();
      jobs->QueueWakeOnLanJob(mac, objectAddress, action.GetRetryDelay(), action.GetRetryCount(),
                              groupId);
      break;
    }
    case TAlarmAction::kSnmpSet: {
      const TString host = action.GetHost().IsEmpty() ? objectAddress : action.GetHost();
      if (host.IsEmpty()) return;
      jobs->QueueSnmpSetJob(host, action.GetSnmpCommunity(), action.GetSnmpOid(),
                            action.GetSnmpValue(), action.GetSnmpSyntax(), groupId);
      break;
    }
    case TAlarmAction::kHttpRequest: {
      // Without the group locks the request still goes out, with no distribution list.
      if (groupStep(kChannelMail, action.GetMailToGroup() != 0,
                    "Cant send mail to operators, cant find operator group for agent %s "
                    "(Objekt %s)") == TGroupStep::kNoGroup) {
        return;
      }
      operatorLocks.Unlock();
      input.operatorsLockHeld = false;
      input.encoding = TNotificationInput::TEncoding::kUrl;
      bool ssl = action.GetHttps() != 0;
      const TString url = NormaliseHttpUrl(action.GetHttpUrl(), ssl);
      TString expandedUrl;
      NotificationBuilder(&agent, url, input, expandedUrl);
      TString data = action.GetExecuteParameters();
      if (!data.IsEmpty()) {
        TString expandedData;
        NotificationBuilder(&agent, data, input, expandedData);
        data = expandedData;
      }
      jobs->QueueHttpJob(expandedUrl, ssl, action.GetRequestType(), data, action.GetUser(),
                         action.GetPassword(), action.GetPort(), action.GetProxy(),
                         action.GetProxyPort());
      break;
    }
    default:
      // Reboot, FTP transfer, report, agent trigger and uptime refresh have no job here.
      break;
  }
}

}  // namespace ov
