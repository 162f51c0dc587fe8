// TReportImage: a picture item of a report (a file under the report image folder) with its
// placement. Settings block REPORTIMG_BEGN. The manager's reports lock guards it.
#pragma once

#include <cstdint>

#include "foundation/TDataFileField.h"
#include "foundation/TString.h"
#include "model/TFlatReportItem.h"

namespace ov {

class TReportImage : public TFlatReportItem<TReportImage, TReportItem::kImage> {
 public:
  static constexpr const char* kBlockName = "REPORTIMG_BEGN";
  static constexpr const char* kInfoPage = "report.image_prop.xsi";

  TReportImage() = default;
  // A copy with a new id.
  TReportImage(const TReportImage& other) = default;

  TString GetImage() const { return m_image; }
  void SetImage(const TString& image) { m_image = image; }
  uint16_t GetPlacement() const { return m_placement; }
  void SetPlacement(uint16_t placement) { m_placement = placement; }
  // What the description shows.
  const TString& DescribedText() const { return m_image; }

 private:
  friend class TFlatReportItem<TReportImage, TReportItem::kImage>;
  static const TDataFileField<TReportImage> kFields[3];

  TString m_image;           // REPORTIMG_IMG: a file name (the pages reduce it to a base name)
  uint16_t m_placement = 0;  // REPORTIMG_PMT: 1 left, 3 right, otherwise middle
};

}  // namespace ov
