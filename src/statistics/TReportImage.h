// TReportImage: a picture item of a report (a file under the report image folder) with its
// placement. Settings block REPORTIMG_BEGN. The manager's reports lock guards it.
#pragma once

#include <cstdint>

#include "foundation/TDataFileField.h"
#include "foundation/TString.h"
#include "statistics/TReportItem.h"

namespace ov {

class TReportImage : public TReportItem {
 public:
  static constexpr const char* kBlockName = "REPORTIMG_BEGN";

  TReportImage() : TReportItem(kImage) {}
  // A copy with a new id.
  TReportImage(const TReportImage& other);
  TReportImage& operator=(const TReportImage&) = delete;

  // The image name, cut to 30 characters and "..." when longer.
  TString GetDescription(const TParameterName& parameterName) const override;
  TString GetInfoLink(uint32_t reportId) const override;
  TString GetEditLink(uint32_t reportId) const override { return GetInfoLink(reportId); }
  void Load(TDataFile& file) override;
  bool Save(TDataFile& file) const override;
  TRefPtr<TReportItem> CopyWithNewId() const override;

  TString GetImage() const { return m_image; }
  void SetImage(const TString& image) { m_image = image; }
  uint16_t GetPlacement() const { return m_placement; }
  void SetPlacement(uint16_t placement) { m_placement = placement; }

 private:
  static const TDataFileField<TReportImage> kFields[3];

  TString m_image;           // REPORTIMG_IMG: a file name (the pages reduce it to a base name)
  uint16_t m_placement = 0;  // REPORTIMG_PMT: 1 left, 3 right, otherwise middle
};

}  // namespace ov
