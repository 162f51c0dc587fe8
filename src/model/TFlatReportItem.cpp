#include "model/TFlatReportItem.h"

namespace ov {

TString ShortItemDescription(const TString& text) {
  constexpr int kShown = 30;
  if (text.GetLength() <= kShown) return text;
  return text.Left(kShown) + "...";
}

}  // namespace ov
