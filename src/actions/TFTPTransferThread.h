// TFTPTransferThread: uploads the files of one FTP transfer job (the report delivery's pages
// and images) so that the action thread is free again at once. Made with `new` by the executor
// and started with a ticket of the manager's thread registry; it deletes itself when its run
// ends. An upload still going when the manager stops is aborted, so it never outlives the
// manager. Fields are set before Start; afterwards only the thread touches them.
#pragma once

#include <cstdint>
#include <functional>

#include "core/TMailPart.h"
#include "core/TThreadRegistry.h"
#include "foundation/TString.h"
#include "platform/Thread.h"

namespace ov {

class TFTPTransferThread final : public platform::Thread {
 public:
  using TLog = std::function<void(const TString& text)>;

  // `running` tells whether the manager still runs; `log` writes a system message (group 0).
  TFTPTransferThread(TThreadRegistry::TTicket ticket, std::function<bool()> running, TLog log);
  ~TFTPTransferThread() override;

  // Appends a part to the list of parts to upload (its file name is the remote name).
  void AddFile(const TRefPtr<TMailPart>& part);

  // The host, optionally followed by "\" or "/" and a directory.
  static void SplitHostField(const TString& field, TString& host, TString& directory);

  TString m_user;
  // Never logged and never part of a URL.
  TString m_password;
  TString m_host;
  uint32_t m_port = 21;

 protected:
  void Run() override;

 private:
  // Returns the run's result: 0 sent, -1 failed.
  int Transfer();

  // First: released last, after everything else of the object is gone.
  TThreadRegistry::TTicket m_ticket;
  std::function<bool()> m_running;
  TLog m_log;
  TMailPartArray m_files;
};

}  // namespace ov
