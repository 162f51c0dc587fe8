// TFilePlugin: watches the size and modification time of one file and fails on the chosen
// kind of change (time changed, larger, smaller) or, with the unchanged option, when nothing
// changed. On the server itself (host type 1) it reads the file's information through the
// file layer; on a Unix host (type 2) it lists the file over SSH2 with "ls -l --full-time";
// a host of unknown type is tried both ways and gets the type of the first that works. The
// references live in memory (the Unix time text in the general-purpose string, so it is
// saved) and return from the working copy through CopyStatisticsFrom. One thread at a time,
// like every agent.
#pragma once

#include <cstdint>

#include "core/TTavrixPlugin.h"
#include "foundation/TString.h"

namespace ov {

class TFilePlugin : public TTavrixPlugin {
  OV_DECLARE_CLASS(TFilePlugin, "TTavrixPlugin")

 public:
  // Check bits.
  static constexpr uint32_t kTimeChanged = 0x01;
  static constexpr uint32_t kLarger = 0x02;
  static constexpr uint32_t kSmaller = 0x04;
  static constexpr uint32_t kUnchanged = 0x08;
  // The owner's host types.
  static constexpr uint32_t kUnknownHost = 0;
  static constexpr uint32_t kLocalHost = 1;
  static constexpr uint32_t kUnixHost = 2;
  static constexpr uint32_t kAlarmGeneration = 1;
  static constexpr uint32_t kAlarmDelay = 60;
  // Language texts.
  static constexpr uint32_t kNoVariantText = 5;
  static constexpr uint32_t kCommandFailedFormat = 58;
  static constexpr uint32_t kNotListedFormat = 59;
  static constexpr uint32_t kTimeChangedFormat = 60;
  static constexpr uint32_t kLargerFormat = 61;
  static constexpr uint32_t kSmallerFormat = 62;
  static constexpr uint32_t kMissingFieldText = 123;
  static constexpr uint32_t kUnreadableFormat = 185;
  static constexpr uint32_t kEmptyPathText = 186;
  static constexpr uint32_t kNoCheckText = 187;
  static constexpr uint32_t kPathLabelText = 188;
  static constexpr uint32_t kPathHelpText = 189;
  static constexpr uint32_t kDescriptionText = 232;
  static constexpr uint32_t kPageTitleText = 376;
  static constexpr uint32_t kLogonPageTitleText = 377;
  static constexpr uint32_t kTimeChangedText = 516;
  static constexpr uint32_t kLargerText = 517;
  static constexpr uint32_t kSmallerText = 518;
  static constexpr uint32_t kPassedText = 519;
  static constexpr uint32_t kUnreadableText = 520;
  static constexpr uint32_t kNotListedText = 521;
  static constexpr uint32_t kUnixTimeChangedText = 522;
  static constexpr uint32_t kUnchangedText = 553;
  static constexpr uint32_t kUnchangedFormat = 554;
  static constexpr uint32_t kSizeUnchangedFormat = 555;
  static constexpr uint32_t kTimeUnchangedFormat = 556;
  // Settings keys, in the order they are written.
  static constexpr const char* kPathKey = "TFS_PATH";
  static constexpr const char* kChecksKey = "TFS_TYPE";

  TFilePlugin();

  // The kind keeps its own alarm settings.
  void ApplyContextDefaults() override;
  bool Test(bool regular) override;
  void LoadSettings(TDataFile* file, const TString& key) override;
  void SaveSettings(TDataFile* file) override;
  void BuildPropertiesPage(TPropertyPageList* pages) override;
  bool ParsePropertiesPage(const TPropertyRecord& form, TString& error, bool store) override;
  void CopyFrom(const TTavrixPlugin& other) override;
  void CopyStatisticsFrom(const TTavrixPlugin& other) override;
  uint32_t GetSize() const override;

  TString GetPath() const { return m_path; }
  void SetPath(const TString& path) { m_path = path; }
  uint32_t GetChecks() const { return m_checks; }
  void SetChecks(uint32_t checks) { m_checks = checks; }
  uint64_t GetLastSize() const { return m_lastSize; }
  int64_t GetLastTime() const { return m_lastTime; }
  bool HasReference() const { return m_referenceTaken; }

 private:
  // The variants; `regular` also says whether failures go to the error log.
  bool TestLocal(bool regular);
  bool TestUnix(bool regular);
  // The checks against the references; the first rule that applies ends the test.
  bool Judge(bool regular, bool unix, uint64_t size, bool timeEqual);
  bool Fail(bool regular, uint32_t format, const TString& result);

  TString m_path;
  uint64_t m_lastSize = 0;
  int64_t m_lastTime = 0;
  // Whether a test took the references: a file that was empty has them too, so its growth
  // is seen.
  bool m_referenceTaken = false;
  uint32_t m_checks = 0;
  // Set by the Unix variant for Judge: the listing's time text.
  TString m_listedTime;
  int64_t m_localTime = 0;
};

}  // namespace ov
