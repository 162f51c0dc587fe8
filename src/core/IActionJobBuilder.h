// The job builders of the action subsystem as the core uses them: each builds one job,
// holding copies of what it is given, and queues it through TTavrixCore::QueueActionJob.
// Implemented by the action subsystem and handed in through the manager's factory; callable
// from any thread.
#pragma once

#include <cstdint>

#include "foundation/TPtrArray.h"
#include "foundation/TRefPtr.h"
#include "foundation/TString.h"
#include "core/TMailRecipient.h"

namespace ov {

class TMailPart;

class IActionJobBuilder {
 public:
  // Service-control job types of QueueServiceControlJob.
  static constexpr uint32_t kServiceStop = 7;
  static constexpr uint32_t kServiceStart = 8;
  static constexpr uint32_t kServicePause = 9;
  static constexpr uint32_t kServiceContinue = 10;
  static constexpr uint32_t kServiceRestart = 15;

  virtual ~IActionJobBuilder() = default;

  // A mail job (type 1) with copies of subject, body, content type, recipients and references
  // to the attachments.
  virtual void QueueMailJob(const TPtrArray<TMailRecipient>& recipients, const TString& subject,
                            const TString& body, const TPtrArray<TRefPtr<TMailPart>>& attachments,
                            const TString& contentType, uint32_t logGroupId) = 0;
  // A plain-text mail job (type 1) to recipients that each have a name and mail addresses.
  virtual void QueueOperatorMailJob(const TPtrArray<TMailRecipient>& recipients,
                                    const TString& subject, const TString& text,
                                    uint32_t logGroupId) = 0;
  // A mail job (type 1) to plain mail addresses.
  virtual void QueueMailToAddresses(const TPtrArray<TString>& addresses, const TString& subject,
                                    const TString& body, uint32_t logGroupId) = 0;
  // An SMS job (type 2): the text, the manager's GSM PIN and every address of every recipient
  // as a phone number.
  virtual void QueueSmsJob(const TPtrArray<TMailRecipient>& recipients, const TString& text,
                           uint32_t logGroupId) = 0;
  // An SMS job (type 2) to plain phone numbers, with the manager's GSM PIN.
  virtual void QueueSmsToNumbers(const TPtrArray<TString>& numbers, const TString& text,
                                 uint32_t logGroupId) = 0;
  // A PageGate job (type 11) with the recipients' PageGate ids.
  virtual void QueuePageGateJob(const TPtrArray<TMailRecipient>& recipients,
                                const TString& pageGateHost, const TString& text,
                                uint32_t logGroupId) = 0;
  // A PageGate job (type 11) to plain PageGate ids.
  virtual void QueuePageGateToRecipients(const TPtrArray<TString>& recipients,
                                         const TString& pageGateHost, const TString& text,
                                         uint32_t logGroupId) = 0;
  // A command job (type 3): the program and its argument vector, run without a shell.
  virtual void QueueWindowsCommandJob(const TString& command, const TPtrArray<TString>& arguments,
                                      uint32_t logGroupId) = 0;
  // A remote command job (type 4) over SSH2, or Telnet when the flag is set; port 0 means the
  // protocol's own port, 22 for SSH2 and 23 for Telnet.
  virtual void QueueRemoteCommandJob(const TString& command, const TString& host, uint32_t port,
                                     const TString& userName, const TString& password,
                                     bool telnet, uint32_t logGroupId) = 0;
  // A service job of one of the kService* types.
  virtual void QueueServiceControlJob(uint32_t type, const TString& host,
                                      const TString& serviceName, uint32_t logGroupId) = 0;
  // A clear-event-log job (type 12).
  virtual void QueueClearEventLogJob(const TString& logName, const TString& host,
                                     const TString& backupFileName, uint32_t logGroupId) = 0;
  // A net-send job (type 13).
  virtual void QueueNetSendJob(const TString& host, const TString& messageName,
                               const TString& text, uint32_t logGroupId) = 0;
  // A Wake-on-LAN job (type 14); the job's own defaults are delay 1 s and 5 packets.
  virtual void QueueWakeOnLanJob(const TString& macAddress, const TString& requester,
                                 uint32_t delaySeconds, uint32_t packetCount,
                                 uint32_t logGroupId) = 0;
  // An FTP upload job (type 16) of the parts (each part's file name names the remote file);
  // its messages carry log group 0. The host may end in a remote folder after "/" or "\".
  virtual void QueueFtpTransferJob(const TString& host, const TString& userName,
                                   const TString& password, uint16_t port,
                                   const TPtrArray<TRefPtr<TMailPart>>& files) = 0;
  // An SNMP set job (type 17).
  virtual void QueueSnmpSetJob(const TString& host, const TString& community, const TString& oid,
                               const TString& value, uint32_t syntax, uint32_t logGroupId) = 0;
  // An HTTP request job (type 19); request type 2 is a POST, any other a GET. Its messages
  // carry log group 0.
  virtual void QueueHttpJob(const TString& url, bool ssl, uint32_t requestType,
                            const TString& requestData, const TString& userName,
                            const TString& password, uint32_t port, const TString& proxyHost,
                            uint32_t proxyPort) = 0;
};

}  // namespace ov
