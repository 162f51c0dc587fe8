#include "platform/NetMessage.h"

namespace ov::platform {

uint32_t NetMessageBufferSend(const std::u16string& /*server*/,
                              const std::u16string& /*recipient*/,
                              const std::u16string& /*message*/) {
  return kNetMessageNotSupported;
}

}  // namespace ov::platform
