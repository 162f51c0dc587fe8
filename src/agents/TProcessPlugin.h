// TProcessPlugin: checks that a named process runs on the owner's host. A Windows host (this
// one) is looked up among the "Process" instances of its performance data (here the process
// names /proc gives); a Unix host runs "ps -e -f" over SSH2 or Telnet and the name is looked
// for in the command column of each process line, without regard to case. Also lists the
// processes of a Unix host for the enumeration window. One thread at a time, like every agent;
// ListUnixProcesses shares nothing and may run on any thread.
#pragma once

#include <cstdint>

#include "agents/THostResourcePlugin.h"
#include "agents/TUnixProcessInfo.h"
#include "core/IProcessAgentFields.h"
#include "foundation/TPtrArray.h"
#include "foundation/TRefPtr.h"
#include "foundation/TString.h"

namespace ov {

class TProcessPlugin : public THostResourcePlugin, public IProcessAgentFields {
  OV_DECLARE_CLASS(TProcessPlugin, "TTavrixPlugin")

 public:
  static constexpr const char* kCommand = "ps -e -f";
  // The failure text of a Windows host that runs no process of the name.
  static constexpr const char* kNotRunning = "Process not running";
  // A name that could never match one line of the process list.
  static constexpr const char* kLineBreakInNameText =
      "The process name must not contain line breaks or NUL characters.";
  // Language texts.
  static constexpr uint32_t kWindowsFailureText = 19;
  static constexpr uint32_t kRemoteErrorText = 20;
  static constexpr uint32_t kNotRunningText = 21;
  static constexpr uint32_t kNoNameText = 85;
  static constexpr uint32_t kNameLabel = 86;
  static constexpr uint32_t kNameHelp = 149;
  static constexpr uint32_t kDescriptionText = 215;
  static constexpr uint32_t kBothNamesText = 242;
  static constexpr uint32_t kWindowsPageTitle = 243;
  static constexpr uint32_t kUnixPageTitle = 244;
  static constexpr uint32_t kLogonFailedText = 474;
  static constexpr uint32_t kRunningText = 498;

  TProcessPlugin();

  bool Test(bool regular) override;
  bool TestWindowsHost(bool regular) override;
  bool TestUnixHost(bool regular) override;
  bool ParseUnixOutput(const TString& output, bool regular) override;
  void LoadSettings(TDataFile* file, const TString& key) override;
  void SaveSettings(TDataFile* file) override;
  bool IsSameAgent(const TTavrixPlugin& other) const override;
  void BuildPropertiesPage(TPropertyPageList* pages) override;
  bool ParsePropertiesPage(const TPropertyRecord& form, TString& error, bool store) override;
  void CopyFrom(const TTavrixPlugin& other) override;
  uint32_t GetSize() const override;

  // IProcessAgentFields: copies of the names.
  TString GetWindowsProcessName() const override { return m_windowsName; }
  TString GetUnixProcessName() const override { return m_unixName; }
  void SetWindowsProcessName(const TString& name) { m_windowsName = name; }
  void SetUnixProcessName(const TString& name) { m_unixName = name; }

  // The processes of a Unix host ("ps -e -f"), over Telnet (a session of the context's, with
  // its prompts) or SSH2: one entry per line of at least eight columns. False when the
  // session or the log-on failed, true once the command ran.
  static bool ListUnixProcesses(IAgentContext& context, const TString& host, uint32_t port,
                                const TString& userName, const TString& password,
                                TPtrArray<TRefPtr<TUnixProcessInfo>>& processes, bool telnet);

 protected:
  double GetStatisticsThreshold() const override { return 0; }

 private:
  TString m_windowsName;
  TString m_unixName;
};

}  // namespace ov
