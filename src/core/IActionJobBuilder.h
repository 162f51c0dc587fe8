// The job builders of the action subsystem as the core uses them: each makes one job, holding
// copies of what it is given, and returns it; the caller hands it to the action thread
// (HandToActionThread, or a role context's QueueActionJob). Implemented by the action subsystem
// and handed in through the manager's factory; callable from any thread. A fake may return
// null, which the hand-off takes as nothing to queue.
#pragma once

#include <cstdint>
#include <memory>

#include "core/TMailRecipient.h"
#include "foundation/TPtrArray.h"
#include "foundation/TRefPtr.h"
#include "foundation/TString.h"
#include "model/TActionJob.h"

namespace ov {

class TMailPart;

class IActionJobBuilder {
 public:
  // Service-control job types of MakeServiceControlJob.
  static constexpr uint32_t kServiceStop = 7;
  static constexpr uint32_t kServiceStart = 8;
  static constexpr uint32_t kServicePause = 9;
  static constexpr uint32_t kServiceContinue = 10;
  static constexpr uint32_t kServiceRestart = 15;

  virtual ~IActionJobBuilder() = default;

  // A mail job (type 1) with copies of subject, body, content type, recipients and references
  // to the attachments.
  virtual std::unique_ptr<TActionJob> MakeMailJob(const TPtrArray<TMailRecipient>& recipients,
                                                  const TString& subject, const TString& body,
                                                  const TPtrArray<TRefPtr<TMailPart>>& attachments,
                                                  const TString& contentType,
                                                  uint32_t logGroupId) = 0;
  // A plain-text mail job (type 1) to recipients that each have a name and mail addresses.
  virtual std::unique_ptr<TActionJob> MakeOperatorMailJob(
      const TPtrArray<TMailRecipient>& recipients, const TString& subject, const TString& text,
      uint32_t logGroupId) = 0;
  // A mail job (type 1) to plain mail addresses.
  virtual std::unique_ptr<TActionJob> MakeMailToAddressesJob(const TPtrArray<TString>& addresses,
                                                             const TString& subject,
                                                             const TString& body,
                                                             uint32_t logGroupId) = 0;
  // An SMS job (type 2): the text, the manager's GSM PIN and every address of every recipient
  // as a phone number.
  virtual std::unique_ptr<TActionJob> MakeSmsJob(const TPtrArray<TMailRecipient>& recipients,
                                                 const TString& text, uint32_t logGroupId) = 0;
  // An SMS job (type 2) to plain phone numbers, with the manager's GSM PIN.
  virtual std::unique_ptr<TActionJob> MakeSmsToNumbersJob(const TPtrArray<TString>& numbers,
                                                          const TString& text,
                                                          uint32_t logGroupId) = 0;
  // A PageGate job (type 11) with the recipients' PageGate ids.
  virtual std::unique_ptr<TActionJob> MakePageGateJob(const TPtrArray<TMailRecipient>& recipients,
                                                      const TString& pageGateHost,
                                                      const TString& text, uint32_t logGroupId) = 0;
  // A PageGate job (type 11) to plain PageGate ids.
  virtual std::unique_ptr<TActionJob> MakePageGateToRecipientsJob(
      const TPtrArray<TString>& recipients, const TString& pageGateHost, const TString& text,
      uint32_t logGroupId) = 0;
  // A command job (type 3): the program and its argument vector, run without a shell.
  virtual std::unique_ptr<TActionJob> MakeWindowsCommandJob(const TString& command,
                                                            const TPtrArray<TString>& arguments,
                                                            uint32_t logGroupId) = 0;
  // A remote command job (type 4) over SSH2, or Telnet when the flag is set; port 0 means the
  // protocol's own port, 22 for SSH2 and 23 for Telnet.
  virtual std::unique_ptr<TActionJob> MakeRemoteCommandJob(const TString& command,
                                                           const TString& host, uint32_t port,
                                                           const TString& userName,
                                                           const TString& password, bool telnet,
                                                           uint32_t logGroupId) = 0;
  // A service job of one of the kService* types.
  virtual std::unique_ptr<TActionJob> MakeServiceControlJob(uint32_t type, const TString& host,
                                                            const TString& serviceName,
                                                            uint32_t logGroupId) = 0;
  // A clear-event-log job (type 12).
  virtual std::unique_ptr<TActionJob> MakeClearEventLogJob(const TString& logName,
                                                           const TString& host,
                                                           const TString& backupFileName,
                                                           uint32_t logGroupId) = 0;
  // A net-send job (type 13).
  virtual std::unique_ptr<TActionJob> MakeNetSendJob(const TString& host,
                                                     const TString& messageName,
                                                     const TString& text, uint32_t logGroupId) = 0;
  // A Wake-on-LAN job (type 14); the job's own defaults are delay 1 s and 5 packets.
  virtual std::unique_ptr<TActionJob> MakeWakeOnLanJob(const TString& macAddress,
                                                       const TString& requester,
                                                       uint32_t delaySeconds, uint32_t packetCount,
                                                       uint32_t logGroupId) = 0;
  // An FTP upload job (type 16) of the parts (each part's file name names the remote file);
  // its messages carry log group 0. The host may end in a remote folder after "/" or "\".
  virtual std::unique_ptr<TActionJob> MakeFtpTransferJob(
      const TString& host, const TString& userName, const TString& password, uint16_t port,
      const TPtrArray<TRefPtr<TMailPart>>& files) = 0;
  // An SNMP set job (type 17).
  virtual std::unique_ptr<TActionJob> MakeSnmpSetJob(const TString& host, const TString& community,
                                                     const TString& oid, const TString& value,
                                                     uint32_t syntax, uint32_t logGroupId) = 0;
  // An HTTP request job (type 19); request type 2 is a POST, any other a GET. Its messages
  // carry log group 0.
  virtual std::unique_ptr<TActionJob> MakeHttpJob(const TString& url, bool ssl,
                                                  uint32_t requestType, const TString& requestData,
                                                  const TString& userName, const TString& password,
                                                  uint32_t port, const TString& proxyHost,
                                                  uint32_t proxyPort) = 0;
};

}  // namespace ov
