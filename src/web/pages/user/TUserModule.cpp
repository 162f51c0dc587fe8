#include "web/pages/user/TUserModule.h"

#include "core/IAgentContext.h"
#include "core/IHttpServer.h"
#include "core/IScheduler.h"
#include "core/TListLocks.h"
#include "core/TModel.h"
#include "core/TNetwork.h"
#include "core/TOperator.h"
#include "core/TTavrixObject.h"
#include "core/TTavrixPlugin.h"
#include "foundation/Escaping.h"
#include "foundation/TPropertyRecord.h"
#include "foundation/TReadGuard.h"
#include "foundation/TTime.h"

namespace ov {

namespace {

// The directory's table parts, as the readers of this page have always parsed them.
constexpr const char* kTableStart =
    "<TABLE valign=\"top\" border=\"0\" cellspacing=\"1\" cellpadding=\"2\">"
    "<TR bgcolor=\"#b8dafc\">";
constexpr const char* kRowStart = "<TR valign=\"top\" bgcolor=\"#EFEFEF\">";

void AppendHeaderCell(TString& page, const char* text) {
  page += "<th style=\"font: 12pt verdana\" nowrap>\t\t<h5><center>";
  page += text;
  page += "</center></h5></th>";
}

void AppendCell(TString& page, std::string_view value) {
  page += "<td style=\"font: 9pt verdana\"><small>";
  page += HtmlEscape(value);
  page += "</small></td>";
}

}  // namespace

TUserPages::TCaller TUserModule::FindCaller(const TString& login, uint32_t& rights) {
  TOperator copy;
  switch (m_context.GetModel().GetOperatorStore().CopyOperatorByName(login.CStr(), m_lockTimeoutMs,
                                                                     copy)) {
    case TOperatorStore::TCopy::kCopied:
      rights = copy.GetRights();
      return TCaller::kFound;
    case TOperatorStore::TCopy::kLocked:
      return TCaller::kLocked;
    case TOperatorStore::TCopy::kNotFound:
      break;
  }
  return TCaller::kUnknown;
}

bool TUserModule::CheckAccessKey(const TString& login, const TString& key) {
  TOperatorLoginCheck* check = m_keyCheck.load();
  return check != nullptr && check->CheckQuickLoginKey(login, key);
}

bool TUserModule::MayReadAgent(const TString& login, uint32_t agentId) {
  return m_context.GetModel().UserMayAccessAgent(agentId, login.CStr());
}

bool TUserModule::MayReadOperator(const TString& login, uint32_t operatorId) {
  return m_context.GetModel().OperatorsShareGroup(login.CStr(), operatorId);
}

void TUserModule::LogRefusal(const TString& login, const std::string& peer) {
  const TString text = TString::Formatted(
      "Data extraction refused for operator %s from %s: no access key or no right", login.CStr(),
      peer.c_str());
  // The manager's log, with its destinations and observers.
  m_context.GetAgentContext().LogSystemMessage(text, 0);
}

bool TUserModule::GetAgentGraph(uint32_t agentId, uint16_t index,
                                TPtrArray<std::vector<uint8_t>>& images, TPtrArray<uint32_t>& sizes,
                                uint32_t width, uint32_t height, bool grid) {
  TRefPtr<TTavrixPlugin> agent;
  {
    TListLocks objects(m_context.GetListLocks(), {{TListLocks::kObjects, TListLocks::kRead}});
    if (!objects.Lock(m_lockTimeoutMs)) return false;
    agent = m_context.GetModel().GetObjectStore().FindPlugin(agentId);
  }
  if (!agent) return false;
  // The object the agent holds, not one looked up again: that may be gone by now.
  const TRefPtr<TTavrixObject> object = TModel::OwningObject(*agent);
  if (!object) return false;
  TReadGuard own(object->GetLock());
  if (!own.Lock(m_lockTimeoutMs)) return false;
  TPropertyRecord scratch;
  agent->GetStatisticsCharts(images, sizes, scratch, index, width, height, grid);
  return true;
}

template <typename Describe>
bool TUserModule::DescribeAgent(uint32_t agentId, TString& text, Describe describe) {
  TListLocks objects(m_context.GetListLocks(), {{TListLocks::kObjects, TListLocks::kRead}});
  if (!objects.Lock(m_lockTimeoutMs)) return false;
  const TRefPtr<TTavrixPlugin> agent = m_context.GetModel().GetObjectStore().FindPlugin(agentId);
  if (!agent) return true;  // an empty text: nothing named so
  TReadGuard own(agent->GetLock());
  if (!own.Lock(m_lockTimeoutMs)) return false;
  text = agent->GetName();
  text += " | ";
  text += describe(*agent);
  return true;
}

bool TUserModule::GetAgentStatusString(uint32_t agentId, TString& text) {
  return DescribeAgent(agentId, text,
                       [](const TTavrixPlugin& agent) { return agent.GetResultText(); });
}

bool TUserModule::GetAgentUptimeString(uint32_t agentId, TString& text) {
  return DescribeAgent(agentId, text, [](const TTavrixPlugin& agent) {
    TString duration = agent.GetStatus() == TTavrixPlugin::kStatusAlarm ? "*" : "";
    duration += FormatDuration(agent.GetUptime(), false);
    return duration;
  });
}

bool TUserModule::GetOperatorStatusList(uint32_t operatorId, TString& text) {
  TString login;
  {
    TListLocks locks(m_context.GetListLocks(), {{TListLocks::kOperators, TListLocks::kRead},
                                                {TListLocks::kScheduler, TListLocks::kRead}});
    if (!locks.Lock(m_lockTimeoutMs)) return false;
    const TOperator* op = m_context.GetModel().GetOperatorStore().FindOperator(operatorId);
    if (op == nullptr) return true;
    TString name, phone, cellular, address1, address2, misc;
    op->GetInfo(name, phone, cellular, address1, address2, misc);
    login = op->GetUserName();
    if (name.IsEmpty()) name = login;
    text += TString::Formatted("%s | %s | %s | %s | %s | %s", name.CStr(), phone.CStr(),
                               cellular.CStr(), address1.CStr(), address2.CStr(), misc.CStr());
    const IScheduler* scheduler = m_context.GetScheduler();
    text +=
        scheduler != nullptr && scheduler->IsOperatorOnDuty(operatorId) ? " | Available" : " | n/a";
  }
  // The session table is asked with no list lock held.
  IHttpServer* server = m_context.GetWebServer();
  text += server != nullptr && server->HasLiveSession(login) ? " | Online" : " | Offline";
  text += "\n";
  return true;
}

bool TUserModule::WriteExtractionDirectoryList(const TString& login, TString& text) {
  TPtrArray<TRefPtr<TTavrixPlugin>> agents;
  TPtrArray<TRefPtr<TOperator>> operators;
  TModel& model = m_context.GetModel();
  if (!model.GetAgentsOfOperator(login.CStr(), agents) ||
      !model.GetOperatorsSharingGroups(login.CStr(), operators)) {
    return false;
  }
  TListLocks objects(m_context.GetListLocks(), {{TListLocks::kObjects, TListLocks::kRead}});
  if (!objects.Lock(m_lockTimeoutMs)) return false;
  TString page = "<HTML><title>Data extraction directory list</title><BODY><center>";
  page += kTableStart;
  for (const char* header : {"Agent ID", "Agent Name", "Object name", "Network name"}) {
    AppendHeaderCell(page, header);
  }
  page += "</TR>";
  for (const TRefPtr<TTavrixPlugin>& agent : agents) {
    const TRefPtr<TTavrixObject> object = TModel::OwningObject(*agent);
    TString objectName, networkName;
    if (object) {
      objectName = object->GetName();
      if (const TRefPtr<TNetwork> network =
              model.GetObjectStore().FindNetwork(object->GetNetworkId())) {
        networkName = network->GetName();
      }
    }
    page += kRowStart;
    AppendCell(page, std::to_string(agent->GetId()));
    AppendCell(page, agent->GetName().View());
    AppendCell(page, objectName.View());
    AppendCell(page, networkName.View());
    page += "</TR>";
  }
  page += "</TABLE>";
  page += kTableStart;
  AppendHeaderCell(page, "Operator ID");
  AppendHeaderCell(page, "Operator username");
  page += "</TR>";
  for (const TRefPtr<TOperator>& op : operators) {
    page += kRowStart;
    AppendCell(page, std::to_string(op->GetId()));
    AppendCell(page, op->GetUserName().View());
    page += "</TR>";
  }
  page += "</TABLE></center></BODY></HTML>";
  text = page;
  return true;
}

}  // namespace ov
