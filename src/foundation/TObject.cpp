#include "foundation/TObject.h"

namespace ov {

TClassRecord& TObject::ClassRecord() {
  static TClassRecord record{[]() -> TObject* { return new TObject(); }, "TObject", "TObject"};
  return record;
}

}  // namespace ov
