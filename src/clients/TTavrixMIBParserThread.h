// TTavrixMIBParserThread: imports the MIB files an administrator drops into mib_parser/ of the
// root folder. At its start and then every 61 s (on the manager's clock) it reads every
// "*.mib" file there, merges each file's nodes into the core's MIB tree under the tree's lock,
// writes the tree to tavrixmib.kvb with the installation's key, logs the outcome and renames
// the file with a time stamp and ".ok" or ".bad". Runs at a lower priority (nice 10) until
// the manager stops running or Stop is called; owned and joined by the core's MIB tree.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

#include "clients/TMibTree.h"
#include "foundation/TPtrArray.h"
#include "foundation/TString.h"
#include "platform/Event.h"
#include "platform/Thread.h"

namespace ov {

class IClientContext;

class TTavrixMIBParserThread : public platform::Thread {
 public:
  static constexpr const char* kQueueFolder = "mib_parser";
  static constexpr const char* kTreeFile = "tavrixmib.kvb";
  // How often the folder is looked at.
  static constexpr std::chrono::seconds kPassInterval{61};
  static constexpr int kNiceness = 10;

  // REQUIRES: context and tree outlive the thread.
  TTavrixMIBParserThread(IClientContext& context, TMibTree& tree);
  ~TTavrixMIBParserThread() override;

  // Asks the thread to end (it looks between files and between passes) and waits for it.
  void Stop();

  // Imports the listed files (their folder is the queue folder).
  void ProcessQueue(const TPtrArray<TString>& files);
  // Gives a processed file its stamped name: "if.mib" becomes "if_200635090702.ok" (or .bad);
  // a name already taken gets "-2", "-3" ... before the extension. A file that cannot be
  // renamed otherwise is deleted.
  void MarkFileDone(const TString& path, bool success);

  // The looks at the folder made so far.
  int GetPassCount() const { return m_passes.load(); }

 protected:
  void Run() override;

 private:
  bool StopRequested() const;
  void Log(const TString& text);

  IClientContext& m_context;
  TMibTree& m_tree;
  platform::Event m_stop{platform::Event::Mode::kManualReset};
  std::atomic<int> m_passes{0};
};

}  // namespace ov
