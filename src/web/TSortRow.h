// TSortRow: one row of a table that a data operation sorts before handing it to a page: the
// record of the row and which of its pairs to compare, as a number or as text. Every row of
// one table carries the same column and flag. A plain value; one thread at a time.
#pragma once

#include "foundation/TPropertyRecord.h"
#include "foundation/TString.h"

namespace ov {

struct TSortRow {
  // True: compare the sort column as a number.
  bool numeric = false;
  // Name of the record's pair that is compared.
  TString column;
  TPropertyRecord record;
};

}  // namespace ov
