#include "actions/TActionJobBuilder.h"

#include <memory>
#include <utility>

#include "actions/TClearEventLogJob.h"
#include "actions/TFtpTransferJob.h"
#include "actions/THttpRequestJob.h"
#include "actions/TMailJob.h"
#include "actions/TNetSendJob.h"
#include "actions/TPageGateJob.h"
#include "actions/TRemoteCommandJob.h"
#include "actions/TServiceControlJob.h"
#include "actions/TSmsJob.h"
#include "actions/TSnmpSetJob.h"
#include "actions/TWakeOnLanJob.h"
#include "actions/TWindowsCommandJob.h"
#include "core/IActionContext.h"
#include "core/TProgramSettings.h"

namespace ov {

namespace {

// Every address of every recipient, record by record.
TPtrArray<TString> FlattenAddresses(const TPtrArray<TMailRecipient>& recipients) {
  TPtrArray<TString> addresses;
  for (const TMailRecipient& recipient : recipients) {
    for (const TString& address : recipient.GetAddresses()) addresses.Add(address);
  }
  return addresses;
}

std::unique_ptr<TMailJob> NewMailJob(TPtrArray<TString> addresses, const TString& subject,
                                     const TString& body, uint32_t logGroupId) {
  auto job = std::make_unique<TMailJob>(logGroupId);
  job->subject = subject;
  job->body = body;
  job->addresses = std::move(addresses);
  return job;
}

}  // namespace

std::unique_ptr<TActionJob> TActionJobBuilder::MakeMailJob(
    const TPtrArray<TMailRecipient>& recipients, const TString& subject, const TString& body,
    const TPtrArray<TRefPtr<TMailPart>>& attachments, const TString& contentType,
    uint32_t logGroupId) {
  auto job = NewMailJob(FlattenAddresses(recipients), subject, body, logGroupId);
  job->contentType = contentType;
  job->attachments = attachments;
  return job;
}

std::unique_ptr<TActionJob> TActionJobBuilder::MakeOperatorMailJob(
    const TPtrArray<TMailRecipient>& recipients, const TString& subject, const TString& text,
    uint32_t logGroupId) {
  return NewMailJob(FlattenAddresses(recipients), subject, text, logGroupId);
}

std::unique_ptr<TActionJob> TActionJobBuilder::MakeMailToAddressesJob(
    const TPtrArray<TString>& addresses, const TString& subject, const TString& body,
    uint32_t logGroupId) {
  return NewMailJob(addresses, subject, body, logGroupId);
}

std::unique_ptr<TActionJob> TActionJobBuilder::MakeSmsJob(
    const TPtrArray<TMailRecipient>& recipients, const TString& text, uint32_t logGroupId) {
  return MakeSmsToNumbersJob(FlattenAddresses(recipients), text, logGroupId);
}

std::unique_ptr<TActionJob> TActionJobBuilder::MakeSmsToNumbersJob(
    const TPtrArray<TString>& numbers, const TString& text, uint32_t logGroupId) {
  auto job = std::make_unique<TSmsJob>(logGroupId);
  job->text = text;
  // The PIN as configured now: the job does not follow a later change.
  job->pin = m_context.GetProgramSettings().GetGsmPin();
  job->numbers = numbers;
  return job;
}

std::unique_ptr<TActionJob> TActionJobBuilder::MakePageGateJob(
    const TPtrArray<TMailRecipient>& recipients, const TString& pageGateHost, const TString& text,
    uint32_t logGroupId) {
  return MakePageGateToRecipientsJob(FlattenAddresses(recipients), pageGateHost, text, logGroupId);
}

std::unique_ptr<TActionJob> TActionJobBuilder::MakePageGateToRecipientsJob(
    const TPtrArray<TString>& recipients, const TString& pageGateHost, const TString& text,
    uint32_t logGroupId) {
  auto job = std::make_unique<TPageGateJob>(logGroupId);
  job->text = text;
  job->pageGateHost = pageGateHost;
  job->recipients = recipients;
  return job;
}

std::unique_ptr<TActionJob> TActionJobBuilder::MakeWindowsCommandJob(
    const TString& command, const TPtrArray<TString>& arguments, uint32_t logGroupId) {
  auto job = std::make_unique<TWindowsCommandJob>(logGroupId);
  job->command = command;
  job->arguments = arguments;
  return job;
}

std::unique_ptr<TActionJob> TActionJobBuilder::MakeRemoteCommandJob(
    const TString& command, const TString& host, uint32_t port, const TString& userName,
    const TString& password, bool telnet, uint32_t logGroupId) {
  auto job = std::make_unique<TRemoteCommandJob>(logGroupId);
  job->commandLine = command;
  job->host = host;
  // No Telnet server answers on the SSH port: each protocol gets its own default.
  job->port = port != 0 ? port : (telnet ? kTelnetPort : kSshPort);
  job->user = userName;
  job->password = password;
  job->telnet = telnet ? 1 : 0;
  return job;
}

std::unique_ptr<TActionJob> TActionJobBuilder::MakeServiceControlJob(uint32_t type,
                                                                     const TString& host,
                                                                     const TString& serviceName,
                                                                     uint32_t logGroupId) {
  auto job = std::make_unique<TServiceControlJob>(static_cast<int32_t>(type), logGroupId);
  job->host = host;
  job->serviceName = serviceName;
  return job;
}

std::unique_ptr<TActionJob> TActionJobBuilder::MakeClearEventLogJob(const TString& logName,
                                                                    const TString& host,
                                                                    const TString& backupFileName,
                                                                    uint32_t logGroupId) {
  auto job = std::make_unique<TClearEventLogJob>(logGroupId);
  job->host = host;
  job->logName = logName;
  job->backupFileName = backupFileName;
  return job;
}

std::unique_ptr<TActionJob> TActionJobBuilder::MakeNetSendJob(const TString& host,
                                                              const TString& messageName,
                                                              const TString& text,
                                                              uint32_t logGroupId) {
  auto job = std::make_unique<TNetSendJob>(logGroupId);
  job->server = host;
  job->recipientName = messageName;
  job->message = text;
  return job;
}

std::unique_ptr<TActionJob> TActionJobBuilder::MakeWakeOnLanJob(const TString& macAddress,
                                                                const TString& requester,
                                                                uint32_t delaySeconds,
                                                                uint32_t packetCount,
                                                                uint32_t logGroupId) {
  auto job = std::make_unique<TWakeOnLanJob>(logGroupId);
  job->machineName = requester;
  job->macAddress = macAddress;
  job->delaySeconds = delaySeconds;
  job->packetCount = packetCount;
  return job;
}

std::unique_ptr<TActionJob> TActionJobBuilder::MakeFtpTransferJob(
    const TString& host, const TString& userName, const TString& password, uint16_t port,
    const TPtrArray<TRefPtr<TMailPart>>& files) {
  auto job = std::make_unique<TFtpTransferJob>(0);
  job->host = host;
  job->user = userName;
  job->password = password;
  job->files = files;
  job->port = port;
  return job;
}

std::unique_ptr<TActionJob> TActionJobBuilder::MakeSnmpSetJob(const TString& host,
                                                              const TString& community,
                                                              const TString& oid,
                                                              const TString& value, uint32_t syntax,
                                                              uint32_t logGroupId) {
  auto job = std::make_unique<TSnmpSetJob>(logGroupId);
  job->host = host;
  job->community = community;
  job->oid = oid;
  job->value = value;
  job->syntax = syntax;
  return job;
}

std::unique_ptr<TActionJob> TActionJobBuilder::MakeHttpJob(
    const TString& url, bool ssl, uint32_t requestType, const TString& requestData,
    const TString& userName, const TString& password, uint32_t port, const TString& proxyHost,
    uint32_t proxyPort) {
  auto job = std::make_unique<THttpRequestJob>(0);
  job->port = port;
  job->proxyPort = proxyPort;
  job->requestType = requestType;
  job->parameters = requestData;
  job->url = url;
  job->user = userName;
  job->proxyHost = proxyHost;
  job->password = password;
  job->https = ssl ? 1 : 0;
  return job;
}

}  // namespace ov
