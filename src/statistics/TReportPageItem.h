// TReportPageItem: one graph, comment or image of a report run's page, in report order, with
// the graph's period, its renderer and the state of the series being filled. Made and used by
// the run's report thread only; points into the run's report copy, which outlives it.
#pragma once

#include <cstdint>
#include <optional>

#include "foundation/TRefCounted.h"
#include "foundation/TRefPtr.h"
#include "foundation/TString.h"
#include "model/TReportComment.h"
#include "model/TReportGraph.h"
#include "model/TReportImage.h"
#include "model/TStatSample.h"
#include "statistics/TGraphRenderer.h"

namespace ov {

struct TReportPageItem : public TRefCounted {
  uint32_t itemType = 0;  // TReportItem::kGraph, kComment or kImage
  int32_t pageIndex = -1;
  TString periodText;
  TRefPtr<TReportGraph> graph;
  TRefPtr<TReportComment> comment;
  TRefPtr<TReportImage> image;
  // The newest sample before the period, kept while no sample of the period has come.
  std::optional<TStatSample> prePeriodSample;
  int64_t periodStart = 0;
  int64_t periodEnd = 0;
  TGraphRenderer renderer;
  // The series of the input the current block belongs to; -1: the item takes no part.
  int currentSeries = -1;
  bool filterMinSet = false;
  bool filterMaxSet = false;
  double filterMin = 0.0;
  double filterMax = 0.0;
};

}  // namespace ov
