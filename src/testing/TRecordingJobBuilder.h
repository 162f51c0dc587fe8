// Test helper: job builders that record every job as one line in a TCallRecorder and make no
// job (they return null, which the hand-off to the action thread skips). Lines start with the
// job kind: "mail", "opmail", "addrmail", "sms", "smsnumbers", "pagegate", "pagegateids",
// "command", "remote", "service", "clearlog", "netsend", "wol", "ftp", "snmpset", "http"; then
// the log group (none for "http", whose job logs under 0) and the job's values. Recipients
// print as [name: address, address]; a command's arguments as <argument> each; mail parts as
// name=file/kind/size each. Callable from any thread.
#pragma once

#include "core/IActionJobBuilder.h"
#include "core/TMailPart.h"
#include "testing/TCallRecorder.h"

namespace ov {

class TRecordingJobBuilder : public IActionJobBuilder {
 public:
  explicit TRecordingJobBuilder(TCallRecorder& recorder) : m_recorder(recorder) {}

  std::unique_ptr<TActionJob> MakeMailJob(const TPtrArray<TMailRecipient>& recipients,
                                          const TString& subject, const TString& body,
                                          const TPtrArray<TRefPtr<TMailPart>>& attachments,
                                          const TString& contentType, uint32_t logGroupId) override;
  std::unique_ptr<TActionJob> MakeOperatorMailJob(const TPtrArray<TMailRecipient>& recipients,
                                                  const TString& subject, const TString& text,
                                                  uint32_t logGroupId) override;
  std::unique_ptr<TActionJob> MakeMailToAddressesJob(const TPtrArray<TString>& addresses,
                                                     const TString& subject, const TString& body,
                                                     uint32_t logGroupId) override;
  std::unique_ptr<TActionJob> MakeSmsJob(const TPtrArray<TMailRecipient>& recipients,
                                         const TString& text, uint32_t logGroupId) override;
  std::unique_ptr<TActionJob> MakeSmsToNumbersJob(const TPtrArray<TString>& numbers,
                                                  const TString& text,
                                                  uint32_t logGroupId) override;
  std::unique_ptr<TActionJob> MakePageGateJob(const TPtrArray<TMailRecipient>& recipients,
                                              const TString& pageGateHost, const TString& text,
                                              uint32_t logGroupId) override;
  std::unique_ptr<TActionJob> MakePageGateToRecipientsJob(const TPtrArray<TString>& recipients,
                                                          const TString& pageGateHost,
                                                          const TString& text,
                                                          uint32_t logGroupId) override;
  std::unique_ptr<TActionJob> MakeWindowsCommandJob(const TString& command,
                                                    const TPtrArray<TString>& arguments,
                                                    uint32_t logGroupId) override;
  std::unique_ptr<TActionJob> MakeRemoteCommandJob(const TString& command, const TString& host,
                                                   uint32_t port, const TString& userName,
                                                   const TString& password, bool telnet,
                                                   uint32_t logGroupId) override;
  std::unique_ptr<TActionJob> MakeServiceControlJob(uint32_t type, const TString& host,
                                                    const TString& serviceName,
                                                    uint32_t logGroupId) override;
  std::unique_ptr<TActionJob> MakeClearEventLogJob(const TString& logName, const TString& host,
                                                   const TString& backupFileName,
                                                   uint32_t logGroupId) override;
  std::unique_ptr<TActionJob> MakeNetSendJob(const TString& host, const TString& messageName,
                                             const TString& text, uint32_t logGroupId) override;
  std::unique_ptr<TActionJob> MakeWakeOnLanJob(const TString& macAddress, const TString& requester,
                                               uint32_t delaySeconds, uint32_t packetCount,
                                               uint32_t logGroupId) override;
  std::unique_ptr<TActionJob> MakeFtpTransferJob(
      const TString& host, const TString& userName, const TString& password, uint16_t port,
      const TPtrArray<TRefPtr<TMailPart>>& files) override;
  std::unique_ptr<TActionJob> MakeSnmpSetJob(const TString& host, const TString& community,
                                             const TString& oid, const TString& value,
                                             uint32_t syntax, uint32_t logGroupId) override;
  std::unique_ptr<TActionJob> MakeHttpJob(const TString& url, bool ssl, uint32_t requestType,
                                          const TString& requestData, const TString& userName,
                                          const TString& password, uint32_t port,
                                          const TString& proxyHost, uint32_t proxyPort) override;

  // The recipients as the lines print them.
  static std::string FormatRecipients(const TPtrArray<TMailRecipient>& recipients);
  // Mail parts as the lines print them.
  static std::string FormatParts(const TPtrArray<TRefPtr<TMailPart>>& parts);

 private:
  TCallRecorder& m_recorder;
};

}  // namespace ov
