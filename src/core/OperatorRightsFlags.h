// The rights flags every web page receives: one template variable per group of an operator's
// rights (TOperator's bits), set to 1 when the mask holds at least one of the group's bits.
// The web server knows no right; its host (TAppWebServer) adds these for a session's mask.
// Stateless and thread-safe.
#pragma once

#include <cstdint>

namespace ov {

class TTemplateParams;

void AddOperatorRightsFlags(TTemplateParams& variables, uint32_t rights);

}  // namespace ov
