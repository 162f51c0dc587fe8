// TPageGateExecutor: carries out a PageGate job on the action thread, in the way the manager's
// PG_METHOD chooses: one poll file per recipient in the paging server's poll folder (1), or
// one mail to the paging server's mail service (2). Made per job by the action thread's
// dispatch table; one thread.
#pragma once

#include <string>

#include "actions/TPageGateJob.h"
#include "foundation/TString.h"

namespace ov {

class IActionContext;

class TPageGateExecutor {
 public:
  static constexpr uint32_t kMethodPollFolder = 1;
  static constexpr uint32_t kMethodMail = 2;
  static constexpr const char* kSenderName = "Orvanta";
  // How many seconds a poll file waits for a free name before it gives up.
  static constexpr int kNameAttempts = 60;

  explicit TPageGateExecutor(IActionContext& context) : m_context(context) {}

  void Execute(const TPageGateJob& job);

  // The poll file's bytes: the recipient, the sender name and the text, lines ended by CR LF
  // (a bare LF in the text too, as the paging server reads DOS text files).
  static std::string PollFileContent(const TString& recipient, const TString& text);

 private:
  void WritePollFiles(const TPageGateJob& job);
  // Creates the file of the current second exclusively, moving on a second while the name is
  // taken (a file the paging server has not collected yet is never replaced); false with
  // the errno on failure.
  bool WritePollFile(const std::string& folder, const std::string& content, int& error);
  void SendMail(const TPageGateJob& job);

  IActionContext& m_context;
};

}  // namespace ov
