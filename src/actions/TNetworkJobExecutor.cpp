#include "actions/TNetworkJobExecutor.h"

#include <charconv>
#include <functional>
#include <string>

#include "actions/TFTPTransferThread.h"
#include "actions/TWakeonlanThread.h"
#include "clients/TSnmpManager.h"
#include "clients/TWinHttpClient.h"
#include "core/IActionContext.h"
#include "core/TInitSettings.h"
#include "foundation/LineBreaks.h"

namespace ov {

namespace {

// The community is a write credential: it never reaches the log.
constexpr const char* kHiddenCommunity = "******";

// A started thread's system messages (group 0), through the context, which outlives it.
std::function<void(const TString&)> SystemMessageLog(IActionContext& context) {
  return [&context](const TString& text) { context.LogSystemMessage(text, 0); };
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// "65535" and below, digits only; false for anything else.
bool ParsePort(std::string_view text, uint32_t& port) {
  if (text.empty() || text.size() > 5) return false;
  uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  if (value == 0 || value > 0xFFFF) return false;
  port = value;
  return true;
}

}  // namespace

// ---- Wake-on-LAN ----------------------------------------------------------------------------

void TNetworkJobExecutor::ExecuteWakeOnLanJob(const TWakeOnLanJob& job) {
  const TString failed = TString::Formatted("Failed to send wake up signal to machine %s (MAC %s)",
                                            job.machineName.CStr(), job.macAddress.CStr());
  // No ticket once the manager stops: a thread started now could outlive it.
  TThreadRegistry::TTicket ticket = m_context.RegisterThread();
  if (!ticket) {
    m_context.LogSystemMessage(failed, job.GetLogGroupId());
    return;
  }
  IActionContext& context = m_context;
  auto* thread = new TWakeonlanThread(
      std::move(ticket), [&context] { return context.IsRunning(); }, SystemMessageLog(context));
  thread->m_delaySeconds = job.delaySeconds;
  thread->m_packetCount = job.packetCount;
  thread->m_macAddress = job.macAddress;
  if (thread->Start() != 0) {
    delete thread;
    m_context.LogSystemMessage(failed, job.GetLogGroupId());
    return;
  }
  // The packets go out afterwards; the line only says the thread is on its way.
  m_context.LogSystemMessage(TString::Formatted("Wake up signal sent to machine %s (MAC %s)",
                                                job.machineName.CStr(), job.macAddress.CStr()),
                             job.GetLogGroupId());
}

// ---- FTP transfer ---------------------------------------------------------------------------

void TNetworkJobExecutor::ExecuteFtpTransferJob(const TFtpTransferJob& job) {
  TThreadRegistry::TTicket ticket = m_context.RegisterThread();
  if (!ticket) {
    m_context.LogSystemMessage(
        TString::Formatted("Failed to transfer FTP files to/from host %s", job.host.CStr()),
        job.GetLogGroupId());
    return;
  }
  IActionContext& context = m_context;
  auto* thread = new TFTPTransferThread(
      std::move(ticket), [&context] { return context.IsRunning(); }, SystemMessageLog(context));
  thread->m_host = job.host;
  thread->m_user = job.user;
  thread->m_password = job.password;
  thread->m_port = job.port;
  m_context.LogSystemMessage(
      TString::Formatted("Starting file transfer to host %s via FTP", job.host.CStr()),
      job.GetLogGroupId());
  for (int i = 0; i < job.files.GetCount(); ++i) thread->AddFile(job.files[i]);
  if (thread->Start() != 0) {
    delete thread;
    m_context.LogSystemMessage(
        TString::Formatted("Failed to transfer FTP files to/from host %s", job.host.CStr()),
        job.GetLogGroupId());
  }
}

// ---- HTTP request ---------------------------------------------------------------------------

TString TNetworkJobExecutor::BuildRequestData(const TString& parameters) {
  std::string data;
  std::string_view rest = parameters.View();
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    const std::size_t equals = line.find('=');
    if (line.empty() || equals == std::string_view::npos || equals == 0) continue;
    if (!data.empty()) data += '&';
    data += line.substr(0, equals);
    data += '=';
    data += line.substr(equals + 1);
  }
  return TString(std::move(data));
}

bool TNetworkJobExecutor::ParseHttpTarget(const TString& url, bool https, uint32_t port,
                                          THttpTarget& target) {
  std::string_view rest = url.View();
  bool secure = https;
  if (StartsWithNoCase(rest, "https://")) {
    // A request meant for https never goes out in clear, whatever the flag says.
    secure = true;
    rest.remove_prefix(8);
  } else if (StartsWithNoCase(rest, "http://")) {
    rest.remove_prefix(7);
  }
  const std::size_t slash = rest.find('/');
  std::string_view hostPart = rest.substr(0, slash);
  target.path = slash == std::string_view::npos ? TString() : TString(rest.substr(slash + 1));
  // "[v6]:port", "name:port", or either without the port.
  std::string_view portText;
  if (!hostPart.empty() && hostPart.front() == '[') {
    const std::size_t close = hostPart.find(']');
    if (close == std::string_view::npos) return false;
    if (close + 1 < hostPart.size()) {
      if (hostPart[close + 1] != ':') return false;
      portText = hostPart.substr(close + 2);
    }
    hostPart = hostPart.substr(0, close + 1);
  } else if (const std::size_t colon = hostPart.find(':'); colon != std::string_view::npos) {
    portText = hostPart.substr(colon + 1);
    hostPart = hostPart.substr(0, colon);
  }
  if (hostPart.empty()) return false;
  // No host holds a blank or a control byte (a NUL would cut the name short on its way).
  for (const char c : hostPart) {
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
  }
  uint32_t effective = port;
  if (effective == 0 && !portText.empty() && !ParsePort(portText, effective)) return false;
  if (effective == 0) effective = secure ? 443 : 80;
  if (effective > 0xFFFF) return false;
  target.host = TString(hostPart);
  target.port = static_cast<uint16_t>(effective);
  target.secure = secure;
  return true;
}

void TNetworkJobExecutor::ExecuteHttpJob(const THttpRequestJob& job) {
  const bool post = job.requestType == 2;
  const char* method = post ? "POST" : "GET";
  const TString failed = TString::Formatted("Failed to do a %s request", method);
  try {
    const TString data = BuildRequestData(job.parameters);
    TString user = job.user;
    user.Trim();
    TString password = job.password;
    password.Trim();
    THttpTarget target;
    // A stored line break or zero byte would start another header or request: never sent.
    if (!ParseHttpTarget(job.url, job.https != 0, job.port, target) ||
        HasLineBreakOrNul(target.path.View()) || HasLineBreakOrNul(user.View()) ||
        HasLineBreakOrNul(password.View()) || HasLineBreakOrNul(job.proxyHost.View())) {
      m_context.LogSystemMessage(failed, 0);
      return;
    }
    TWinHttpClient client;
    client.SetCaFile(m_context.GetInitSettings().GetHttpCaFile());
    client.SetRootFolder(m_context.MakeRootPath());
    // The alarm road has encoded the values it placed into the address.
    client.SetPathEncoded(true);
    if (!client.Open(job.proxyHost, job.proxyHost.IsEmpty() ? 0 : job.proxyPort) ||
        !client.Connect(target.host, target.port, user, password)) {
      m_context.LogSystemMessage(failed, 0);
      return;
    }
    const bool sent = client.SendRequest(post ? TWinHttpClient::kVerbPost : 1, target.path,
                                         target.secure,
                                         post || !data.IsEmpty() ? &data : nullptr);
    // A refusal (401, 404, 500 ...) is an answer, but the request did not do its work.
    const int status = client.GetStatusCode();
    if (sent && status >= 100 && status < 400) {
      m_context.LogSystemMessage(TString::Formatted("%s request succeeded", method), 0);
    } else {
      m_context.LogSystemMessage(failed, 0);
    }
  } catch (...) {
    m_context.LogSystemMessage(
        TString::Formatted("Unidentified error occured during %s request", method), 0);
  }
}

// ---- SNMP set -------------------------------------------------------------------------------

bool TNetworkJobExecutor::ParseSetNumber(std::string_view text, int32_t& number) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  // from_chars takes "-" but not "+"; "+-1" stays refused.
  if (text.size() > 1 && text.front() == '+' && text[1] >= '0' && text[1] <= '9') {
    text.remove_prefix(1);
  }
  if (text.empty()) return false;
  int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
  if (error != std::errc() || end != text.data() + text.size()) return false;
  number = value;
  return true;
}

void TNetworkJobExecutor::ExecuteSnmpSetJob(const TSnmpSetJob& job) {
  TSnmpManager manager;
  if (!manager.Open(job.host, job.community)) {
    m_context.LogSystemMessage(
        TString::Formatted("Cannot open SNMP service, Address %s, Community %s, OID %s",
                           job.host.CStr(), kHiddenCommunity, job.oid.CStr()),
        job.GetLogGroupId());
    return;
  }
  bool done = false;
  if (job.syntax == 1) {
    // INTEGER: agents refuse a Counter32 in a SET (wrongType). A text that is no number is
    // not sent at all rather than sent as some other number.
    int32_t number = 0;
    if (ParseSetNumber(job.value.View(), number)) {
      done = manager.SetValue(job.oid, &number, TSnmpManager::kInteger);
    }
  } else {
    done = manager.SetValue(job.oid, job.value.CStr(), TSnmpManager::kOctetString);
  }
  manager.Close();
  if (!done) {
    m_context.LogSystemMessage(
        TString::Formatted("SNMP Set operation failed, Address %s, Community %s, OID %s",
                           job.host.CStr(), kHiddenCommunity, job.oid.CStr()),
        job.GetLogGroupId());
  }
}

}  // namespace ov
