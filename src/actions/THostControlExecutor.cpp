#include "actions/THostControlExecutor.h"

#include <string_view>

#include "clients/TTavrixServiceCtrl.h"
#include "core/IActionContext.h"
#include "core/TTavrixEventLog.h"
#include "foundation/TException.h"
#include "platform/NetMessage.h"
#include "platform/PerfDataLayout.h"

namespace ov {

namespace {

struct TServiceTexts {
  int32_t type;
  const char* done;
  const char* failedWithText;
  const char* failed;
};

// The manager's own wording, misspellings included: operators search their logs for them.
constexpr TServiceTexts kServiceTexts[] = {
    {7, "Stoped service %s on machine %s", "Cannot stop service %s on machine %s, %s",
     "Cannot stop service %s on machine %s"},
    {8, "Started service %s on machine %s", "Cannot start service %s on machine %s, %s",
     "Cannot start service %s on machine %s"},
    {9, "Paused service %s on machine %s", "Cannot pause service %s on machine %s, %s",
     "Cannot pause service %s on machine %s"},
    {10, "Continued service %s on macine %s", "Cannot continue service %s on machine %s, %s",
     "Cannot continue service %s on macine %s"},
    {15, "Restarted service %s on machine %s", "Cannot restart service %s on machine %s, %s",
     "Cannot restart service %s on machine %s"},
};

// A language text with its first two "%s" filled; it comes from a file, so it never becomes
// a printf format.
TString FillText(std::string_view text, const TString& first, const TString& second) {
  std::string result;
  int placed = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 's' && placed < 2) {
      result += (placed++ == 0 ? first : second).Str();
      ++i;
      continue;
    }
    result += text[i];
  }
  return TString(std::move(result));
}

}  // namespace

void THostControlExecutor::ExecuteServiceControlJob(const TServiceControlJob& job) {
  const TServiceTexts* texts = nullptr;
  for (const TServiceTexts& entry : kServiceTexts) {
    if (entry.type == job.GetType()) texts = &entry;
  }
  if (texts == nullptr) return;
  const uint32_t group = job.GetLogGroupId();
  const char* service = job.serviceName.CStr();
  const char* host = job.host.CStr();
  try {
    TTavrixServiceCtrl control(job.host, m_context.GetClock());
    control.OpenManager();
    switch (job.GetType()) {
      case 7: control.StopService(job.serviceName); break;
      case 8: control.StartService(job.serviceName); break;
      case 9: control.PauseService(job.serviceName); break;
      case 10: control.ContinueService(job.serviceName); break;
      default:
        // A stop that fails throws before the start: a service that would not stop is not
        // started a second time.
        control.StopService(job.serviceName);
        control.StartService(job.serviceName);
        break;
    }
    m_context.LogSystemMessage(TString::Formatted(texts->done, service, host), group);
  } catch (const TException& e) {
    m_context.LogSystemMessage(
        TString::Formatted(texts->failedWithText, service, host, e.GetText().CStr()), group);
  } catch (...) {
    m_context.LogSystemMessage(TString::Formatted(texts->failed, service, host), group);
  }
}

void THostControlExecutor::ExecuteClearEventLogJob(const TClearEventLogJob& job) {
  TTavrixEventLog log(m_context.MakeRootPath(kEventStoreFolder));
  try {
    log.Open(job.host, job.logName);
    log.Clear(job.backupFileName);
    m_context.LogSystemMessage(
        TString::Formatted("Cleared event log %s on host %s", job.logName.CStr(), job.host.CStr()),
        job.GetLogGroupId());
  } catch (const TException& e) {
    // The store's error text already names the failing call and the system's reason.
    m_context.LogSystemMessage(
        FillText(m_context.GetLanguageString(kEventLogErrorText), e.GetText(), TString()),
        job.GetLogGroupId());
  }
  log.Close();
}

TString THostControlExecutor::NetSendServerName(const TString& server) {
  if (server.IsEmpty() || server[0] == '\\') return server;
  return TString("\\\\") + server;
}

TString THostControlExecutor::NetSendResultText(uint32_t result, const TString& recipient) {
  const char* name = recipient.CStr();
  switch (result) {
    case platform::kNetMessageSent:
      return TString::Formatted("Net send message sent to user %s", name);
    case platform::kNetMessageAccessDenied:
    case platform::kNetMessageInvalidParameter:
      return TString::Formatted("Cannot send net message to %s, access denied", name);
    case platform::kNetMessageRemoteNotSupported:
      return TString::Formatted(
          "Cannot send net message to %s, remote server does not support net send", name);
    case platform::kNetMessageNetworkError:
      return TString::Formatted("Cannot send net message to %s, network hardware error", name);
    case platform::kNetMessageNameNotFound:
      return TString::Formatted("Cannot send net message to %s, user not found", name);
    case platform::kNetMessageNotSupported:
      return TString::Formatted("Cannot send net message to %s, %s", name,
                                platform::kNetMessageNotSupportedText);
    default:
      // Only a send that succeeded counts as sent.
      return TString::Formatted("Cannot send net message to %s, error %d", name,
                                static_cast<int>(result));
  }
}

void THostControlExecutor::ExecuteNetSendJob(const TNetSendJob& job) {
  const uint32_t result = platform::NetMessageBufferSend(
      platform::Utf8ToUtf16(NetSendServerName(job.server).Str()),
      platform::Utf8ToUtf16(job.recipientName.Str()), platform::Utf8ToUtf16(job.message.Str()));
  m_context.LogSystemMessage(NetSendResultText(result, job.recipientName), job.GetLogGroupId());
}

}  // namespace ov
