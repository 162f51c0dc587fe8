// The settings module's operations on single alarm actions: one action's fields for the edit
// form, and the per-kind stores that make or change an action at its alarm number. Each store
// writes only its own kind's fields, so an action turned into another kind keeps the rest.
#include "core/TListLocks.h"
#include "core/TModel.h"
#include "core/TTavrixPlugin.h"
#include "foundation/TIdCounter.h"
#include "web/pages/settings/TSettingsModule.h"

namespace ov {

namespace {

// A password or community the form left as it was: the form shows the placeholder for a
// stored one (never the value itself), and a password field left empty on an existing action
// means "no change".
bool KeepsStored(const TString& posted, bool allowEmpty) {
  return posted == TTavrixPlugin::kPasswordPlaceholder || (allowEmpty && posted.IsEmpty());
}

}  // namespace

bool TSettingsModule::GetAction(uint32_t listId, uint32_t actionId, TNameValueList& result,
                                TString& error) {
  TListLocks locks(m_context.GetListLocks(), {{TListLocks::kActionLists, TListLocks::kRead}});
  const TAlarmActionList* list = LockAndFind(
      locks, [&] { return m_context.GetModel().GetActionListStore().FindActionList(listId); },
      kActionListDeleted, error);
  if (list == nullptr) return false;
  const TAlarmAction* action = list->FindAction(actionId);
  if (action == nullptr) {
    error = kActionDeleted;
    return false;
  }
  const auto number = [&result](const char* name, uint32_t value) {
    result.AddPair(name, TString::Formatted("%d", static_cast<int>(value)));
  };
  const auto text = [&result](const char* name, const TString& value) {
    result.AddPair(name, value);
  };
  number("pos", action->GetPosition());
  number("id", action->GetId());
  number("etype", action->GetType());
  text("type", ActionTypeName(action->GetType()));
  number("mailgroup", action->GetMailToGroup());
  number("telnet", action->GetTelnet());
  number("netmsggroup", action->GetNetFlag());
  number("smsgroup", action->GetSmsToGroup());
  number("restartservice", action->GetServiceFlag());
  text("exec", action->GetExecute());
  text("execparam", action->GetExecuteParameters());
  text("extrarecipent", action->GetExtraRecipients());
  text("user", action->GetUser());
  text("pass", action->GetPassword());
  number("port", action->GetPort());
  text("host", action->GetHost());
  text("servicename", action->GetServiceName());
  text("servicehost", action->GetServiceHost());
  text("pgrecipent", action->GetPageGateRecipient());
  number("shortmessage", action->GetShortMessage() != 0 ? 1 : 0);
  text("filename", action->GetFileName());
  text("logname", action->GetLogName());
  number("usesendoperator", action->GetToOperatorOnDuty());
  number("usesendgroup", action->GetPageGateToGroup());
  text("mac", action->GetMac());
  number("retrycount", action->GetRetryCount());
  number("retrydelay", action->GetRetryDelay());
  text("community", action->GetSnmpCommunity());
  text("oid", action->GetSnmpOid());
  text("value", action->GetSnmpValue());
  number("syntax", action->GetSnmpSyntax());
  number("ssl", action->GetHttps());
  text("url", action->GetHttpUrl());
  number("reqtype", action->GetRequestType());
  text("proxyaddress", action->GetProxy());
  number("proxyport", action->GetProxyPort());
  return true;
}

bool TSettingsModule::StoreActionFields(uint32_t listId, uint32_t actionId, uint32_t position,
                                        TString& error,
                                        const std::function<void(TAlarmAction&)>& set) {
  {
    TListLocks locks(m_context.GetListLocks(), {{TListLocks::kActionLists, TListLocks::kWrite}});
    TAlarmActionList* list = LockAndFind(
        locks, [&] { return m_context.GetModel().GetActionListStore().FindActionList(listId); },
        kListDeleted, error);
    if (list == nullptr) return false;
    TRefPtr<TAlarmAction> action;
    if (actionId != 0) {
      // Another operator may have deleted the action while this form was open.
      action = list->FindAction(actionId);
      if (!action) {
        error = kStoredActionDeleted;
        return false;
      }
      action->SetPosition(position);
      list->RepositionAction(action);
    } else {
      action = MakeRef<TAlarmAction>();
      action->SetId(GetIdCounter().NextId());
      action->SetPosition(position);
      list->AddAction(action);
    }
    set(*action);
  }
  m_context.SaveSettings(false);
  return true;
}

bool TSettingsModule::StoreMailAction(uint32_t listId, uint32_t actionId, uint32_t position,
                                      bool toGroup, bool toOperatorOnDuty, bool shortMessage,
                                      const TString& recipient, TString& error) {
  return StoreActionFields(listId, actionId, position, error, [&](TAlarmAction& action) {
    action.SetType(TAlarmAction::kSendMail);
    action.SetMailToGroup(toGroup ? 1 : 0);
    action.SetToOperatorOnDuty(toOperatorOnDuty ? 1 : 0);
    action.SetShortMessage(shortMessage ? 1 : 0);
    action.SetExtraRecipients(recipient);
  });
}

bool TSettingsModule::StoreSmsAction(uint32_t listId, uint32_t actionId, uint32_t position,
                                     bool toGroup, bool toOperatorOnDuty, const TString& recipient,
                                     TString& error) {
  return StoreActionFields(listId, actionId, position, error, [&](TAlarmAction& action) {
    action.SetType(TAlarmAction::kSendSms);
    action.SetSmsToGroup(toGroup ? 1 : 0);
    action.SetToOperatorOnDuty(toOperatorOnDuty ? 1 : 0);
    action.SetExtraRecipients(recipient);
  });
}

bool TSettingsModule::StoreWindowsCommandAction(uint32_t listId, uint32_t actionId,
                                                uint32_t position, const TString& command,
                                                const TString& parameters, TString& error) {
  return StoreActionFields(listId, actionId, position, error, [&](TAlarmAction& action) {
    action.SetType(TAlarmAction::kWindowsCommand);
    action.SetExecute(command);
    action.SetExecuteParameters(parameters);
  });
}

bool TSettingsModule::StoreRemoteCommandAction(uint32_t listId, uint32_t actionId,
                                               uint32_t position, const TString& command,
                                               const TString& host, uint16_t port,
                                               const TString& user, const TString& password,
                                               bool telnet, TString& error) {
  return StoreActionFields(listId, actionId, position, error, [&](TAlarmAction& action) {
    action.SetType(TAlarmAction::kRemoteCommand);
    action.SetExecute(command);
    action.SetHost(host);
    action.SetPort(port);
    action.SetUser(user);
    if (!KeepsStored(password, actionId != 0)) action.SetPassword(password);
    action.SetTelnet(telnet ? 1 : 0);
  });
}

bool TSettingsModule::StoreServiceAction(uint32_t listId, uint32_t actionId, uint32_t position,
                                         const TString& formWord, const TString& serviceName,
                                         const TString& serviceHost, TString& error) {
  static const struct {
    const char* word;
    uint32_t type;
  } kServiceKinds[] = {
      {"service_start", TAlarmAction::kStartService},
      {"service_stop", TAlarmAction::kStopService},
      {"service_pause", TAlarmAction::kPauseService},
      {"service_continue", TAlarmAction::kContinueService},
      {"service_restart", TAlarmAction::kRestartService},
  };
  uint32_t type = 0;
  for (const auto& kind : kServiceKinds) {
    if (formWord == kind.word) {
      type = kind.type;
      break;
    }
  }
  return StoreActionFields(listId, actionId, position, error, [&](TAlarmAction& action) {
    action.SetType(type);
    action.SetServiceName(serviceName);
    action.SetServiceHost(serviceHost);
  });
}

bool TSettingsModule::StoreListResetAction(uint32_t listId, uint32_t actionId, uint32_t position,
                                           TString& error) {
  return StoreActionFields(listId, actionId, position, error,
                           [](TAlarmAction& action) { action.SetType(TAlarmAction::kListReset); });
}

bool TSettingsModule::StorePageGateAction(uint32_t listId, uint32_t actionId, uint32_t position,
                                          const TString& recipient, bool toGroup,
                                          bool toOperatorOnDuty, bool shortMessage,
                                          TString& error) {
  return StoreActionFields(listId, actionId, position, error, [&](TAlarmAction& action) {
    action.SetType(TAlarmAction::kPageGate);
    action.SetPageGateRecipient(recipient);
    action.SetPageGateToGroup(toGroup ? 1 : 0);
    action.SetToOperatorOnDuty(toOperatorOnDuty ? 1 : 0);
    action.SetShortMessage(shortMessage ? 1 : 0);
  });
}

bool TSettingsModule::StoreClearEventLogAction(uint32_t listId, uint32_t actionId,
                                               uint32_t position, const TString& host,
                                               const TString& logName, TString& error) {
  return StoreActionFields(listId, actionId, position, error, [&](TAlarmAction& action) {
    action.SetType(TAlarmAction::kClearEventLog);
    action.SetHost(host);
    action.SetLogName(logName);
  });
}

bool TSettingsModule::StoreNetSendAction(uint32_t listId, uint32_t actionId, uint32_t position,
                                         const TString& host, const TString& user, TString& error) {
  return StoreActionFields(listId, actionId, position, error, [&](TAlarmAction& action) {
    action.SetType(TAlarmAction::kNetSend);
    action.SetHost(host);
    action.SetUser(user);
  });
}

bool TSettingsModule::StoreWakeOnLanAction(uint32_t listId, uint32_t actionId, uint32_t position,
                                           const TString& mac, uint16_t packets, uint16_t delay,
                                           TString& error) {
  return StoreActionFields(listId, actionId, position, error, [&](TAlarmAction& action) {
    action.SetType(TAlarmAction::kWakeOnLan);
    action.SetMac(mac);
    action.SetRetryCount(packets);
    action.SetRetryDelay(delay);
  });
}

bool TSettingsModule::StoreSnmpSetAction(uint32_t listId, uint32_t actionId, uint32_t position,
                                         const TString& host, const TString& community,
                                         const TString& oid, const TString& value, int32_t syntax,
                                         TString& error) {
  return StoreActionFields(listId, actionId, position, error, [&](TAlarmAction& action) {
    action.SetType(TAlarmAction::kSnmpSet);
    action.SetHost(host);
    // The community is a write credential: the form shows only the placeholder for it.
    if (!KeepsStored(community, false)) action.SetSnmpCommunity(community);
    action.SetSnmpOid(oid);
    action.SetSnmpValue(value);
    action.SetSnmpSyntax(static_cast<uint32_t>(syntax));
  });
}

bool TSettingsModule::StoreHttpAction(uint32_t listId, uint32_t actionId, uint32_t position,
                                      const TString& url, int32_t requestType, bool ssl,
                                      const TString& parameters, const TString& user,
                                      const TString& password, uint16_t port, const TString& proxy,
                                      uint16_t proxyPort, TString& error) {
  return StoreActionFields(listId, actionId, position, error, [&](TAlarmAction& action) {
    action.SetType(TAlarmAction::kHttpRequest);
    action.SetHttpUrl(url);
    action.SetRequestType(static_cast<uint32_t>(requestType));
    action.SetHttps(ssl ? 1 : 0);
    action.SetExecuteParameters(parameters);
    action.SetUser(user);
    if (!KeepsStored(password, actionId != 0)) action.SetPassword(password);
    action.SetPort(port);
    action.SetProxy(proxy);
    action.SetProxyPort(proxyPort);
  });
}

}  // namespace ov
