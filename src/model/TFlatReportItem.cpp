#include "model/TFlatReportItem.h"

#include "foundation/Escaping.h"

namespace ov {

TString ShortItemDescription(const TString& text) {
  constexpr int kShown = 30;
  if (text.GetLength() <= kShown) return text;
  // A UTF-8 character that would be cut in two is left out whole.
  return TString(CutUtf8(text.View(), kShown)) + "...";
}

}  // namespace ov
