// TNetworkJobExecutor: carries out the jobs that reach other machines over the network:
// wake-on-LAN (type 14) and FTP transfers (type 16) on threads of their own, an SNMP set
// (type 17) and an HTTP GET or POST (type 19) on the action thread. One result line per job.
// Made per job by the action thread's dispatch table; one thread. The manager must outlive the
// threads it starts, which its stop ensures through the thread registry.
#pragma once

#include <cstdint>
#include <string_view>

#include "actions/TFtpTransferJob.h"
#include "actions/THttpRequestJob.h"
#include "actions/TSnmpSetJob.h"
#include "actions/TWakeOnLanJob.h"
#include "foundation/TString.h"

namespace ov {

class IActionContext;

class TNetworkJobExecutor {
 public:
  // Where an HTTP job's request goes.
  struct THttpTarget {
    TString host;
    uint16_t port = 0;
    TString path;
    bool secure = false;
  };

  explicit TNetworkJobExecutor(IActionContext& context) : m_context(context) {}

  void ExecuteWakeOnLanJob(const TWakeOnLanJob& job);
  void ExecuteFtpTransferJob(const TFtpTransferJob& job);
  void ExecuteHttpJob(const THttpRequestJob& job);
  void ExecuteSnmpSetJob(const TSnmpSetJob& job);

  // "name=value" lines joined with "&"; empty lines, lines without "=" and lines starting
  // with it are skipped.
  static TString BuildRequestData(const TString& parameters);
  // The job's URL: "http://" or "https://" in any case, else no scheme (the flag decides);
  // an "https://" URL always goes over TLS. The host ends at the first "/", the path is what
  // follows it. A ":port" after the host serves when the job's port is 0; no port at all
  // means 443 over TLS, else 80. False when no usable host or port is left.
  static bool ParseHttpTarget(const TString& url, bool https, uint32_t port, THttpTarget& target);
  // A signed decimal 32-bit number, blanks around it allowed; false for anything else.
  static bool ParseSetNumber(std::string_view text, int32_t& number);

 private:
  IActionContext& m_context;
};

}  // namespace ov
