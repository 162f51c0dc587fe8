// TMailExecutor: carries out a mail job on the action thread: the job's one message to each of
// its addresses in turn, one SMTP connection per address, through the primary SMTP server or,
// when that cannot be reached (or is not set), the secondary one. Every address ends in one
// log line under the job's operator group. Made per job by the action thread's dispatch table;
// one thread.
#pragma once

#include <cstdint>

#include "actions/TMailJob.h"
#include "foundation/TString.h"

namespace ov {

class IActionContext;

class TMailExecutor {
 public:
  static constexpr const char* kHeloName = "OVT";

  explicit TMailExecutor(IActionContext& context) : m_context(context) {}

  // Never throws: an error ends the job with "Unidentified error occured when sending a mail".
  void Execute(const TMailJob& job);

  // The subject with CR, LF and NUL turned into blanks: a line break in an alarm's error text
  // must neither add a header nor make the SMTP client refuse the whole mail.
  static TString CleanSubject(const TString& subject);

 private:
  // False when the job must end (no server at all).
  bool SendTo(const TMailJob& job, const TString& subject, const TString& address);

  IActionContext& m_context;
};

}  // namespace ov
