#include "web/pages/kit/StatusIcons.h"

#include <string>

#include "foundation/DecimalDigits.h"

namespace ov {

namespace {

constexpr const char* kAgentLink = "agent.info.xsi?objectid=";
constexpr const char* kAgentLinkAgent = "&agentid=";
constexpr const char* kObjectLink = "object.info.xsi?objectid=";
constexpr const char* kNetworkLink = "network.info.xsi?networkid=";
constexpr const char* kGrey = "sym_grey.gif";

// Title and icon of status 1 to 3; any other status leaves both alone.
void SetStatusIcon(int status, TString& title, TString& icon) {
  switch (status) {
    case 1:
      title = "Status: Ok";
      icon = "sym_on.gif";
      break;
    case 2:
      title = "Status: Failed";
      icon = "sym_yellow.gif";
      break;
    case 3:
      title = "Status: Alarm";
      icon = "sym_off.gif";
      break;
    default:
      break;
  }
}

void AppendDecimal(std::string& text, int32_t value) {
  char digits[kDecimalRoom];
  text.append(digits, static_cast<size_t>(WriteDecimal(digits, value) - digits));
}

// The links are written without a format into the room the caller's string has: a list asks
// for one per row and keeps the string from row to row.
void SetLink(TString& link, const char* prefix, int32_t id) {
  link.Rewrite([&](std::string& text) {
    text.append(prefix);
    AppendDecimal(text, id);
    return false;
  });
}

void SetAgentLink(TString& link, int32_t objectId, int32_t agentId) {
  link.Rewrite([&](std::string& text) {
    text.append(kAgentLink);
    AppendDecimal(text, objectId);
    text.append(kAgentLinkAgent);
    AppendDecimal(text, agentId);
    return false;
  });
}

void SetGrey(const char* text, TString& title, TString& icon) {
  title = text;
  icon = kGrey;
}

}  // namespace

void GetAgentStatusIcon(int status, bool agentDeactivated, bool objectDeactivated,
                        bool networkDeactivated, int32_t agentId, int32_t objectId,
                        int32_t networkId, TString& title, TString& link, TString& icon) {
  if (agentDeactivated) {
    SetGrey("This agent is deactivated", title, icon);
    SetAgentLink(link, objectId, agentId);
    return;
  }
  if (objectDeactivated) {
    SetGrey("This agent's object is deactivated", title, icon);
    SetLink(link, kObjectLink, objectId);
    return;
  }
  if (networkDeactivated) {
    SetGrey("This agent's network is deactivated", title, icon);
    SetLink(link, kNetworkLink, networkId);
    return;
  }
  SetAgentLink(link, objectId, agentId);
  SetStatusIcon(status, title, icon);
}

void GetObjectStatusIcon(int status, bool allAgentsDeactivated, bool objectDeactivated,
                         bool networkDeactivated, int32_t objectId, int32_t networkId,
                         TString& title, TString& link, TString& icon) {
  if (objectDeactivated) {
    SetGrey("This object is deactivated", title, icon);
    SetLink(link, kObjectLink, objectId);
    return;
  }
  if (networkDeactivated) {
    SetGrey("This object's network is deactivated", title, icon);
    SetLink(link, kNetworkLink, networkId);
    return;
  }
  SetLink(link, kObjectLink, objectId);
  if (allAgentsDeactivated) {
    SetGrey("All agents in this object are deactivated", title, icon);
    return;
  }
  SetStatusIcon(status, title, icon);
}

void GetNetworkStatusIcon(int status, bool networkDeactivated, int32_t networkId, TString& title,
                          TString& link, TString& icon) {
  SetLink(link, kNetworkLink, networkId);
  if (networkDeactivated) {
    SetGrey("This network is deactivated", title, icon);
    return;
  }
  SetStatusIcon(status, title, icon);
}

void GetAgentTypeStatusIcon(int status, bool allAgentsDeactivated, TString& title, TString& icon) {
  if (allAgentsDeactivated) {
    SetGrey("All agents of this type are deactivated", title, icon);
    return;
  }
  SetStatusIcon(status, title, icon);
}

const char* GetNocCellStatusIcon(int status, bool hasDeactivated, bool allDeactivated,
                                 bool objectDeactivated, bool networkDeactivated) {
  if (allDeactivated) return kGrey;
  if (hasDeactivated) {
    // Switched-off agents beside Ok ones say nothing; beside a failure or an alarm the
    // problem shows, whatever the host and network flags say.
    if (status == 1) return kGrey;
  } else if (objectDeactivated || networkDeactivated) {
    return kGrey;
  }
  switch (status) {
    case 1:
      return "sym_on.gif";
    case 2:
      return "sym_yellow.gif";
    case 3:
      return "sym_off.gif";
    default:
      return "";
  }
}

}  // namespace ov
