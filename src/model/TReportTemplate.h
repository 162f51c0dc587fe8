// TReportTemplate: the look of a report (name, description, header and footer texts, logo and
// its position, and the colour scheme of its charts) with its settings block REPORT_T_BEGIN.
// Reports name it by id. No lock of its own: the manager's reports lock guards it.
#pragma once

#include <cstdint>

#include "foundation/TDataFileField.h"
#include "foundation/TRefCounted.h"
#include "foundation/TString.h"
#include "model/TReportColorScheme.h"

namespace ov {

class TDataFile;

class TReportTemplate : public TRefCounted {
 public:
  static constexpr const char* kBlockName = "REPORT_T_BEGIN";

  // Logo top centre, scheme id 0, the default colours of a template's own scheme.
  TReportTemplate() : m_scheme(TReportColorScheme::TemplateDefault()) {}

  // Writes the entry REPORT_T_BEGIN and its sub-directory.
  void Save(TDataFile& file) const;
  // The file stands at the REPORT_T_BEGIN entry: reads the keys it knows, skips the others,
  // keeps defaults for missing ones; raises the id counter to the loaded id.
  void Load(TDataFile& file);

  uint32_t GetId() const { return m_id; }
  void SetId(uint32_t id) { m_id = id; }
  uint16_t GetLogoPosition() const { return m_logoPosition; }
  void SetLogoPosition(uint16_t position) { m_logoPosition = position; }
  uint32_t GetFlags() const { return m_flags; }
  void SetFlags(uint32_t flags) { m_flags = flags; }
  // 1-3: a built-in scheme; 99 (TReportColorScheme::kOwnScheme): the template's own.
  uint16_t GetSchemeId() const { return m_schemeId; }
  void SetSchemeId(uint16_t id) { m_schemeId = id; }
  const TReportColorScheme& GetScheme() const { return m_scheme; }
  void SetScheme(const TReportColorScheme& scheme) { m_scheme = scheme; }
  TString GetName() const { return m_name; }
  void SetName(const TString& name) { m_name = name; }
  TString GetHeader() const { return m_header; }
  void SetHeader(const TString& header) { m_header = header; }
  TString GetFooter() const { return m_footer; }
  void SetFooter(const TString& footer) { m_footer = footer; }
  TString GetDescription() const { return m_description; }
  void SetDescription(const TString& description) { m_description = description; }
  TString GetLogo() const { return m_logo; }
  void SetLogo(const TString& logo) { m_logo = logo; }

 private:
  static constexpr const char* kSchemeKey = "REPORT_T_COLR";
  // The keys before and after the scheme entry, in the order the block is written.
  static const TDataFileField<TReportTemplate> kFields[9];

  uint16_t m_logoPosition = 2;  // REPORT_T_LPOS: 1-3 top left/centre/right, 4-6 bottom
  uint32_t m_id = 0;            // REPORT_T_ID
  uint32_t m_flags = 0;         // REPORT_T_FLAG
  uint16_t m_schemeId = 0;      // REPORT_T_CSCH
  TReportColorScheme m_scheme;  // REPORT_T_COLR
  TString m_name;               // REPORT_T_NAME
  TString m_header;             // REPORT_T_HEAD
  TString m_footer;             // REPORT_T_FOOT
  TString m_description;        // REPORT_T_DESC
  TString m_logo;               // REPORT_T_LOGO: file name under the logo folder; empty: none
};

}  // namespace ov
