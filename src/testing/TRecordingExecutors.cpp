#include "testing/TRecordingExecutors.h"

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
#include "testing/TRecordingJobBuilder.h"

namespace ov {

namespace {

std::string Number(uint32_t value) { return std::to_string(value); }

std::string Joined(const TPtrArray<TString>& words) {
  std::string text;
  for (const TString& word : words) text += (text.empty() ? "" : ", ") + word.Str();
  return text;
}

}  // namespace

void TRecordingExecutors::RegisterAll(TTavrixActionThread& thread) {
  for (int32_t type = 1; type <= 19; ++type) {
    if (!TTavrixActionThread::IsExecutableType(type)) continue;
    thread.RegisterExecutor(
        type, [this](TActionJob& job) { m_recorder.Record("run " + FormatJob(job)); });
  }
}

std::string TRecordingExecutors::FormatJob(const TActionJob& job) {
  const std::string group = Number(job.GetLogGroupId());
  if (const auto* mail = dynamic_cast<const TMailJob*>(&job)) {
    return "mail " + group + " " + mail->contentType.Str() +
           " parts:" + TRecordingJobBuilder::FormatParts(mail->attachments) + " to " +
           Joined(mail->addresses) + " | " + mail->subject.Str() + " | " + mail->body.Str();
  }
  if (const auto* sms = dynamic_cast<const TSmsJob*>(&job)) {
    return "sms " + group + " pin " + sms->pin.Str() + " to " + Joined(sms->numbers) + " | " +
           sms->text.Str();
  }
  if (const auto* command = dynamic_cast<const TWindowsCommandJob*>(&job)) {
    std::string line = "command " + group + " " + command->command.Str();
    for (const TString& argument : command->arguments) line += " <" + argument.Str() + ">";
    return line;
  }
  if (const auto* remote = dynamic_cast<const TRemoteCommandJob*>(&job)) {
    return "remote " + group + " " + remote->host.Str() + ":" + Number(remote->port) + " " +
           remote->user.Str() + "/" + remote->password.Str() +
           (remote->telnet != 0 ? " telnet" : " ssh") + " | " + remote->commandLine.Str();
  }
  if (const auto* service = dynamic_cast<const TServiceControlJob*>(&job)) {
    return "service " + group + " " + Number(static_cast<uint32_t>(job.GetType())) + " " +
           service->host.Str() + " " + service->serviceName.Str();
  }
  if (const auto* pageGate = dynamic_cast<const TPageGateJob*>(&job)) {
    return "pagegate " + group + " " + pageGate->pageGateHost.Str() + " to " +
           Joined(pageGate->recipients) + " | " + pageGate->text.Str();
  }
  if (const auto* clear = dynamic_cast<const TClearEventLogJob*>(&job)) {
    return "clearlog " + group + " " + clear->logName.Str() + " " + clear->host.Str() + " " +
           clear->backupFileName.Str();
  }
  if (const auto* netSend = dynamic_cast<const TNetSendJob*>(&job)) {
    return "netsend " + group + " " + netSend->server.Str() + " " + netSend->recipientName.Str() +
           " | " + netSend->message.Str();
  }
  if (const auto* wake = dynamic_cast<const TWakeOnLanJob*>(&job)) {
    return "wol " + group + " " + wake->macAddress.Str() + " " + wake->machineName.Str() + " " +
           Number(wake->delaySeconds) + " " + Number(wake->packetCount);
  }
  if (const auto* ftp = dynamic_cast<const TFtpTransferJob*>(&job)) {
    return "ftp " + group + " " + ftp->host.Str() + ":" + Number(ftp->port) + " " +
           ftp->user.Str() + "/" + ftp->password.Str() +
           " parts:" + TRecordingJobBuilder::FormatParts(ftp->files);
  }
  if (const auto* snmp = dynamic_cast<const TSnmpSetJob*>(&job)) {
    return "snmpset " + group + " " + snmp->host.Str() + " " + snmp->community.Str() + " " +
           snmp->oid.Str() + " " + snmp->value.Str() + " " + Number(snmp->syntax);
  }
  if (const auto* http = dynamic_cast<const THttpRequestJob*>(&job)) {
    return "http " + group + " " + http->url.Str() + (http->https != 0 ? " tls" : " plain") + " " +
           Number(http->requestType) + " " + http->user.Str() + "/" + http->password.Str() + " " +
           Number(http->port) + " " + http->proxyHost.Str() + ":" + Number(http->proxyPort) +
           " | " + http->parameters.Str();
  }
  return "unknown " + Number(static_cast<uint32_t>(job.GetType()));
}

}  // namespace ov
