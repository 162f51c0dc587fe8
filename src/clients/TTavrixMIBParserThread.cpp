#include "clients/TTavrixMIBParserThread.h"

#include <ctime>
#include <mutex>
#include <optional>

#include "clients/TMibParser.h"
#include "core/IClientContext.h"
#include "core/TInitSettings.h"
#include "foundation/TException.h"
#include "foundation/TFile.h"
#include "platform/Clock.h"

namespace ov {

namespace {

// Enough for any folder a person fills by hand; past it the file stays for the next pass.
constexpr int kMaxNameSuffix = 1000;

}  // namespace

TTavrixMIBParserThread::TTavrixMIBParserThread(IClientContext& context, TMibTree& tree)
    : platform::Thread("MIB parser"), m_context(context), m_tree(tree) {
  // Parsing a large folder is long work that nobody waits for.
  SetNiceness(kNiceness);
}

TTavrixMIBParserThread::~TTavrixMIBParserThread() { Stop(); }

void TTavrixMIBParserThread::Stop() {
  m_stop.Set();
  Join();
}

bool TTavrixMIBParserThread::StopRequested() const {
  return m_stop.IsSet() || !m_context.IsRunning();
}

void TTavrixMIBParserThread::Log(const TString& text) { m_context.LogSystemMessage(text, 0); }

void TTavrixMIBParserThread::Run() {
  const TString folder = m_context.MakeRootPath(kQueueFolder);
  std::optional<platform::Clock::SteadyTime> lastPass;
  while (!StopRequested()) {
    const platform::Clock::SteadyTime now = m_context.GetClock().SteadyNow();
    if (!lastPass || now - *lastPass >= kPassInterval) {
      lastPass = now;
      try {
        TPtrArray<TString> files;
        if (TFile::FindFiles(folder.CStr(), "*.mib", &files, true)) ProcessQueue(files);
      } catch (...) {
        m_context.LogCaughtException("the MIB parser thread");
      }
      ++m_passes;
    }
    if (m_stop.Wait(std::chrono::milliseconds(1000))) break;
  }
}

void TTavrixMIBParserThread::ProcessQueue(const TPtrArray<TString>& files) {
  TMibParser definitions;
  if (files.GetCount() > 0) {
    Log(TString::Formatted("MIB parser started , %d MIB files in queue.", files.GetCount()));
  }
  try {
    definitions.ParseFolder(m_context.MakeRootPath(kQueueFolder), [this] { return StopRequested(); });
  } catch (...) {
    Log("Failed while preprocessing MIB files");
    return;
  }
  const TString treeFile = m_context.MakeRootPath(kTreeFile);
  for (const TString& path : files) {
    if (StopRequested()) return;
    TMibParser objects;
    {
      std::lock_guard hold(objects.GetLock());
      for (const TRefPtr<TMibNode>& node : definitions.GetNodes()) objects.Add(node.Get());
    }
    try {
      objects.ParseFile(path);
    } catch (const TException&) {
      Log(TString::Formatted("Cannot load MIB file %s, error when opening file.", path.CStr()));
      continue;
    }
    std::unique_lock tree(m_tree.GetLock(), std::defer_lock);
    if (!tree.try_lock_for(std::chrono::milliseconds(TMibTree::kLockTimeoutMs))) continue;
    // Built under the core tree's lock: the definitions' nodes are shared with the core's
    // tree once the first file is merged, and linking may give them new OIDs.
    objects.Build(TMibParser::Pass::kObjects);
    TString error;
    std::uint32_t added = 0;
    if (!m_tree.MibTreeMerge(objects, &error, &added)) {
      Log(TString::Formatted("Error when compiling MIB file %s, %s", path.CStr(), error.CStr()));
      MarkFileDone(path, false);
      continue;
    }
    try {
      m_tree.MibTreeSave(treeFile, m_context.GetInitSettings().GetFileKey());
    } catch (const TException&) {
      Log(TString::Formatted("Cannot save file %s, make sure the file is not write protected.",
                             treeFile.CStr()));
      MarkFileDone(path, false);
      continue;
    }
    if (added > 0) {
      Log(TString::Formatted("MIB file %s successfully imported, %u new entries added.",
                             path.CStr(), added));
    } else {
      Log(TString::Formatted("MIB file %s successfully imported, no new entries found.",
                             path.CStr()));
    }
    MarkFileDone(path, true);
  }
}

void TTavrixMIBParserThread::MarkFileDone(const TString& path, bool success) {
  // The extension of the file's own name: a dot in a folder name is none.
  const std::string& text = path.Str();
  const std::size_t slash = text.rfind('/');
  const std::size_t dot = text.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return;
  const std::string base = text.substr(0, dot);
  const std::time_t now =
      std::chrono::system_clock::to_time_t(m_context.GetClock().SystemNow());
  std::tm local{};
  localtime_r(&now, &local);
  const TString stamp = TString::Formatted("_%d%d%d%02d%02d%02d", local.tm_year + 1900,
                                           local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                           local.tm_min, local.tm_sec);
  const char* extension = success ? ".ok" : ".bad";
  TFile file;
  for (int suffix = 1; suffix <= kMaxNameSuffix; ++suffix) {
    TString target(base + stamp.Str());
    if (suffix > 1) target += TString::Formatted("-%d", suffix);
    target += extension;
    try {
      file.Rename(path, target);
      return;
    } catch (const TException&) {
      // The stamp has a one-second grain and no padding: a taken name is tried again with a
      // number, never replaced.
      if (TFile::Exists(target.CStr())) continue;
    }
    file.Remove(path);
    return;
  }
}

}  // namespace ov
