// TDiskSizePlugin: watches the free space of one disk of the owner's host, which must keep at
// least a minimum number of megabytes. A Windows host (this one) is read through the "Free
// Megabytes" of a "LogicalDisk" instance of its performance data (here a mount point); a Unix
// host runs "df -k" over SSH2 or Telnet and its file system's line is read. Also lists the
// file systems of a Unix host for the enumeration window. One thread at a time, like every
// agent; ListUnixDisks shares nothing and may run on any thread.
#pragma once

#include <cstdint>

#include "agents/THostResourcePlugin.h"
#include "foundation/TPtrArray.h"
#include "foundation/TString.h"

namespace ov {

class TDiskSizePlugin : public THostResourcePlugin {
  OV_DECLARE_CLASS(TDiskSizePlugin, "TTavrixPlugin")

 public:
  static constexpr uint8_t kParameter = 4;
  // Over SSH2 the quoted file-system name follows; over Telnet every file system is listed.
  static constexpr const char* kCommand = "df -k ";
  static constexpr const char* kListCommand = "df";
  // The presentation units of the statistics values.
  static constexpr uint32_t kUnitGigabyte = 1;
  static constexpr uint32_t kUnitMegabyte = 2;
  // A name the remote shell would see as more than one line.
  static constexpr const char* kLineBreakInNameText =
      "The disk name must not contain line breaks or NUL characters.";
  // Language texts.
  static constexpr uint32_t kNotFoundText = 2;
  static constexpr uint32_t kTelnetErrorText = 20;
  static constexpr uint32_t kReadFailedText = 28;
  static constexpr uint32_t kBelowMinimumText = 29;
  static constexpr uint32_t kSshErrorText = 30;
  static constexpr uint32_t kNoNameText = 100;
  static constexpr uint32_t kMinimumInvalidText = 101;
  static constexpr uint32_t kNameLabel = 102;
  static constexpr uint32_t kMinimumLabel = 103;
  static constexpr uint32_t kWindowsNameHelp = 155;
  static constexpr uint32_t kMinimumHelp = 156;
  static constexpr uint32_t kDescriptionText = 219;
  static constexpr uint32_t kBothNamesText = 236;
  static constexpr uint32_t kPageTitle = 237;
  static constexpr uint32_t kWindowsPageTitle = 238;
  static constexpr uint32_t kUnixPageTitle = 239;
  static constexpr uint32_t kUnixNameHelp = 286;
  static constexpr uint32_t kFreeMegabytesText = 356;
  static constexpr uint32_t kNameAndLogonText = 357;
  static constexpr uint32_t kLogonFailedText = 474;
  static constexpr uint32_t kFreeGigabytesText = 535;
  static constexpr uint32_t kBelowMinimumGigabytesText = 536;

  TDiskSizePlugin();

  bool Test(bool regular) override;
  bool TestWindowsHost(bool regular) override;
  bool TestUnixHost(bool regular) override;
  bool ParseUnixOutput(const TString& output, bool regular) override;
  void LoadSettings(TDataFile* file, const TString& key) override;
  void SaveSettings(TDataFile* file) override;
  void BuildPropertiesPage(TPropertyPageList* pages) override;
  bool ParsePropertiesPage(const TPropertyRecord& form, TString& error, bool store) override;
  void CopyFrom(const TTavrixPlugin& other) override;
  uint32_t GetSize() const override;
  void ConvertStatisticsValues(uint16_t parameterId, TPtrArray<TStatSample>& samples) override;
  // The own parameter also gets its unit text ("MB" or "GB").
  void AttachStatistics(bool spreadFirstTest) override;

  // The file-system names ("df"'s first column) of a Unix host, over Telnet (a session of the
  // context's, with its prompts) or SSH2; false when the session or the log-on failed, true
  // once the command ran, also when no line named a file system.
  static bool ListUnixDisks(IAgentContext& context, const TString& host, uint32_t port,
                            const TString& userName, const TString& password,
                            TPtrArray<TString>& disks, bool telnet);

  bool GetShare() const { return m_share; }
  void SetShare(bool on) { m_share = on; }
  const TString& GetWindowsDisk() const { return m_windowsDisk; }
  void SetWindowsDisk(const TString& name) { m_windowsDisk = name; }
  const TString& GetUnixDisk() const { return m_unixDisk; }
  void SetUnixDisk(const TString& name) { m_unixDisk = name; }
  uint32_t GetMinimum() const { return m_minimum; }
  void SetMinimum(uint32_t megabytes) { m_minimum = megabytes; }
  uint32_t GetUnit() const { return m_unit; }
  void SetUnit(uint32_t unit) { m_unit = unit; }

 protected:
  double GetStatisticsThreshold() const override;

 private:
  // Stores the free megabytes, sets the result text and judges them against the minimum.
  bool Judge(float megabytes, const TString& disk, bool regular);
  // The unit text and threshold of the own parameter, as the presentation unit shows them.
  void ApplyUnit();

  bool m_share = false;
  TString m_windowsDisk;
  TString m_unixDisk;
  uint32_t m_minimum = 50;
  uint32_t m_unit = kUnitMegabyte;
};

}  // namespace ov
