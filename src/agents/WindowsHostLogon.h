// The share logon that precedes the agents' access to a Windows-style host (services, event
// log): the agent's user name and password go to the context's performance-data reader,
// and a refused logon ends the test the same way for every such agent. Free functions on the
// agent the caller tests; one thread.
#pragma once

#include "core/TTavrixPlugin.h"

namespace ov {

// True when the host refused the agent's credentials (1326); any other answer, or no
// reader, lets the test go on.
bool HostRefusesLogon(const TTavrixPlugin& agent);
// The language text of the logon failure's error record.
inline constexpr uint32_t kLogonFailedText = 474;
// Result text "bad username or password", the error log gets the language text `format`
// (text 474 unless the agent has its own) with it whatever the error-record flag; returns
// false (the test fails).
bool FailBadLogon(TTavrixPlugin& agent, uint32_t format = kLogonFailedText);

}  // namespace ov
