// TTextFileScanPlugin: watches a text file on the server's own file system. Normally each
// test reads the lines appended since the previous test and fails on the first that holds
// one of the comma-separated search strings (case-sensitive); inverted, it fails when the
// file kept its length. The reference length lives in memory only and returns from the
// working copy through CopyStatisticsFrom. One thread at a time, like every agent.
#pragma once

#include <cstdint>

#include "core/TTavrixPlugin.h"
#include "foundation/TString.h"

namespace ov {

class TFile;

class TTextFileScanPlugin : public TTavrixPlugin {
  OV_DECLARE_CLASS(TTextFileScanPlugin, "TTavrixPlugin")

 public:
  // Language texts.
  static constexpr uint32_t kFoundFormat = 56;
  static constexpr uint32_t kCannotOpenFormat = 57;
  static constexpr uint32_t kMissingFieldText = 123;
  static constexpr uint32_t kNoSearchStringText = 179;
  static constexpr uint32_t kEmptyPathText = 180;
  static constexpr uint32_t kPathHelpText = 181;
  static constexpr uint32_t kPathLabelText = 182;
  static constexpr uint32_t kSearchHelpText = 183;
  static constexpr uint32_t kSearchLabelText = 184;
  static constexpr uint32_t kDescriptionText = 231;
  static constexpr uint32_t kPageTitleText = 375;
  static constexpr uint32_t kFoundText = 511;
  static constexpr uint32_t kUnchangedText = 512;
  static constexpr uint32_t kUnreadableText = 513;
  static constexpr uint32_t kChangedText = 514;
  static constexpr uint32_t kNothingFoundText = 515;
  static constexpr const char* kUnchangedFormat =
      "The file %s has not been changed since last test";
  // Settings keys, in the order they are written.
  static constexpr const char* kSearchKey = "TFS_STRING";
  static constexpr const char* kPathKey = "TFS_PATH";
  static constexpr const char* kInvertKey = "TFS_INV";

  TTextFileScanPlugin();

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
  TString GetSearchStrings() const { return m_searchStrings; }
  void SetSearchStrings(const TString& text) { m_searchStrings = text; }
  bool IsInverted() const { return m_invert != 0; }
  void SetInverted(bool on) { m_invert = on ? 1 : 0; }
  uint64_t GetLastLength() const { return m_lastLength; }
  bool HasReference() const { return m_referenceTaken; }

 private:
  bool Fail(bool regular, const TString& message, uint32_t resultText);
  // Reads the lines from `from` to the end; true with the first hit's search string.
  bool FindAppended(TFile& file, int64_t from, TString& found);

  TString m_path;
  TString m_searchStrings;
  uint64_t m_lastLength = 0;
  // Whether a test took the reference length: a file that was empty then has one too, so
  // its first lines are scanned.
  bool m_referenceTaken = false;
  uint8_t m_invert = 0;
};

}  // namespace ov
