#include "testing/TRecordingJobBuilder.h"

#include <string>

namespace ov {

namespace {

std::string Number(uint32_t value) { return std::to_string(value); }

// " a b c".
std::string Words(const TPtrArray<TString>& words) {
  std::string text;
  for (const TString& word : words) text += " " + word.Str();
  return text;
}

}  // namespace

std::string TRecordingJobBuilder::FormatParts(const TPtrArray<TRefPtr<TMailPart>>& parts) {
  std::string text;
  for (const TRefPtr<TMailPart>& part : parts) {
    text += " " + part->GetName().Str() + "=" + part->GetFileName().Str() + "/" +
            Number(part->GetKind()) + "/" + Number(static_cast<uint32_t>(part->GetData().size()));
  }
  return text;
}

std::string TRecordingJobBuilder::FormatRecipients(const TPtrArray<TMailRecipient>& recipients) {
  std::string text;
  for (const TMailRecipient& recipient : recipients) {
    if (!text.empty()) text += " ";
    text += "[" + recipient.GetName().Str() + ":";
    for (int i = 0; i < recipient.GetAddresses().GetCount(); ++i) {
      text += (i == 0 ? " " : ", ") + recipient.GetAddresses()[i].Str();
    }
    text += "]";
  }
  return text;
}

std::unique_ptr<TActionJob> TRecordingJobBuilder::MakeMailJob(
    const TPtrArray<TMailRecipient>& recipients, const TString& subject, const TString& body,
    const TPtrArray<TRefPtr<TMailPart>>& attachments, const TString& contentType,
    uint32_t logGroupId) {
  m_recorder.Record("mail " + Number(logGroupId) + " " + contentType.Str() +
                    " parts:" + FormatParts(attachments) + " to " + FormatRecipients(recipients) +
                    " | " + subject.Str() + " | " + body.Str());
  return nullptr;
}

std::unique_ptr<TActionJob> TRecordingJobBuilder::MakeOperatorMailJob(
    const TPtrArray<TMailRecipient>& recipients, const TString& subject, const TString& text,
    uint32_t logGroupId) {
  m_recorder.Record("opmail " + Number(logGroupId) + " to " + FormatRecipients(recipients) +
                    " | " + subject.Str() + " | " + text.Str());
  return nullptr;
}

std::unique_ptr<TActionJob> TRecordingJobBuilder::MakeMailToAddressesJob(
    const TPtrArray<TString>& addresses, const TString& subject, const TString& body,
    uint32_t logGroupId) {
  m_recorder.Record("addrmail " + Number(logGroupId) + " to" + Words(addresses) + " | " +
                    subject.Str() + " | " + body.Str());
  return nullptr;
}

std::unique_ptr<TActionJob> TRecordingJobBuilder::MakeSmsJob(
    const TPtrArray<TMailRecipient>& recipients, const TString& text, uint32_t logGroupId) {
  m_recorder.Record("sms " + Number(logGroupId) + " to " + FormatRecipients(recipients) + " | " +
                    text.Str());
  return nullptr;
}

std::unique_ptr<TActionJob> TRecordingJobBuilder::MakeSmsToNumbersJob(
    const TPtrArray<TString>& numbers, const TString& text, uint32_t logGroupId) {
  m_recorder.Record("smsnumbers " + Number(logGroupId) + " to" + Words(numbers) + " | " +
                    text.Str());
  return nullptr;
}

std::unique_ptr<TActionJob> TRecordingJobBuilder::MakePageGateJob(
    const TPtrArray<TMailRecipient>& recipients, const TString& pageGateHost, const TString& text,
    uint32_t logGroupId) {
  m_recorder.Record("pagegate " + Number(logGroupId) + " " + pageGateHost.Str() + " to " +
                    FormatRecipients(recipients) + " | " + text.Str());
  return nullptr;
}

std::unique_ptr<TActionJob> TRecordingJobBuilder::MakePageGateToRecipientsJob(
    const TPtrArray<TString>& recipients, const TString& pageGateHost, const TString& text,
    uint32_t logGroupId) {
  m_recorder.Record("pagegateids " + Number(logGroupId) + " " + pageGateHost.Str() + " to" +
                    Words(recipients) + " | " + text.Str());
  return nullptr;
}

std::unique_ptr<TActionJob> TRecordingJobBuilder::MakeWindowsCommandJob(
    const TString& command, const TPtrArray<TString>& arguments, uint32_t logGroupId) {
  std::string line = "command " + Number(logGroupId) + " " + command.Str();
  for (const TString& argument : arguments) line += " <" + argument.Str() + ">";
  m_recorder.Record(line);
  return nullptr;
}

std::unique_ptr<TActionJob> TRecordingJobBuilder::MakeRemoteCommandJob(
    const TString& command, const TString& host, uint32_t port, const TString& userName,
    const TString& password, bool telnet, uint32_t logGroupId) {
  m_recorder.Record("remote " + Number(logGroupId) + " " + host.Str() + ":" + Number(port) +
                    " " + userName.Str() + "/" + password.Str() + (telnet ? " telnet" : " ssh") +
                    " | " + command.Str());
  return nullptr;
}

std::unique_ptr<TActionJob> TRecordingJobBuilder::MakeServiceControlJob(uint32_t type,
                                                                        const TString& host,
                                                                        const TString& serviceName,
                                                                        uint32_t logGroupId) {
  m_recorder.Record("service " + Number(logGroupId) + " " + Number(type) + " " + host.Str() +
                    " " + serviceName.Str());
  return nullptr;
}

std::unique_ptr<TActionJob> TRecordingJobBuilder::MakeClearEventLogJob(
    const TString& logName, const TString& host, const TString& backupFileName,
    uint32_t logGroupId) {
  m_recorder.Record("clearlog " + Number(logGroupId) + " " + logName.Str() + " " + host.Str() +
                    " " + backupFileName.Str());
  return nullptr;
}

std::unique_ptr<TActionJob> TRecordingJobBuilder::MakeNetSendJob(const TString& host,
                                                                 const TString& messageName,
                                                                 const TString& text,
                                                                 uint32_t logGroupId) {
  m_recorder.Record("netsend " + Number(logGroupId) + " " + host.Str() + " " +
                    messageName.Str() + " | " + text.Str());
  return nullptr;
}

std::unique_ptr<TActionJob> TRecordingJobBuilder::MakeWakeOnLanJob(const TString& macAddress,
                                                                   const TString& requester,
                                                                   uint32_t delaySeconds,
                                                                   uint32_t packetCount,
                                                                   uint32_t logGroupId) {
  m_recorder.Record("wol " + Number(logGroupId) + " " + macAddress.Str() + " " +
                    requester.Str() + " " + Number(delaySeconds) + " " + Number(packetCount));
  return nullptr;
}

std::unique_ptr<TActionJob> TRecordingJobBuilder::MakeFtpTransferJob(
    const TString& host, const TString& userName, const TString& password, uint16_t port,
    const TPtrArray<TRefPtr<TMailPart>>& files) {
  // The job logs under group 0, and its line says so like the other kinds'.
  m_recorder.Record("ftp 0 " + host.Str() + ":" + Number(port) + " " + userName.Str() + "/" +
                    password.Str() + " parts:" + FormatParts(files));
  return nullptr;
}

std::unique_ptr<TActionJob> TRecordingJobBuilder::MakeSnmpSetJob(
    const TString& host, const TString& community, const TString& oid, const TString& value,
    uint32_t syntax, uint32_t logGroupId) {
  m_recorder.Record("snmpset " + Number(logGroupId) + " " + host.Str() + " " + community.Str() +
                    " " + oid.Str() + " " + value.Str() + " " + Number(syntax));
  return nullptr;
}

std::unique_ptr<TActionJob> TRecordingJobBuilder::MakeHttpJob(
    const TString& url, bool ssl, uint32_t requestType, const TString& requestData,
    const TString& userName, const TString& password, uint32_t port, const TString& proxyHost,
    uint32_t proxyPort) {
  m_recorder.Record("http " + url.Str() + (ssl ? " tls" : " plain") + " " + Number(requestType) +
                    " " + userName.Str() + "/" + password.Str() + " " + Number(port) + " " +
                    proxyHost.Str() + ":" + Number(proxyPort) + " | " + requestData.Str());
  return nullptr;
}

}  // namespace ov
