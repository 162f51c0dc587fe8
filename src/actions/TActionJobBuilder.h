// TActionJobBuilder: the job builders of the action subsystem. Each copies what it is given
// into a new job (a recipient list becomes one flat address list, record by record, each in
// its own order) and returns it to the caller, who hands it to the action thread's queue. One
// object, owned by the program's factory; thread-safe (it keeps no state of its own and reads
// the manager's settings through their accessors).
#pragma once

#include "core/IActionJobBuilder.h"

namespace ov {

class IActionContext;

class TActionJobBuilder final : public IActionJobBuilder {
 public:
  // The standard ports of the remote command's protocols, for a port of 0.
  static constexpr uint32_t kSshPort = 22;
  static constexpr uint32_t kTelnetPort = 23;

  // REQUIRES: the manager outlives the builder's use.
  explicit TActionJobBuilder(IActionContext& context) : m_context(context) {}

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

 private:
  IActionContext& m_context;
};

}  // namespace ov
