// The messenger service's message-buffer send (NetMessageBufferSend, "net send"). Linux has
// no messenger service, so every send is refused here, in one place, with
// kNetMessageNotSupported; callers log that as a failure. Stateless and thread-safe.
#pragma once

#include <cstdint>
#include <string>

namespace ov::platform {

// Result codes of a send, as the messenger service numbers them.
inline constexpr uint32_t kNetMessageSent = 0;
inline constexpr uint32_t kNetMessageAccessDenied = 5;
inline constexpr uint32_t kNetMessageRemoteNotSupported = 50;
inline constexpr uint32_t kNetMessageInvalidParameter = 87;
inline constexpr uint32_t kNetMessageNetworkError = 2136;
inline constexpr uint32_t kNetMessageNameNotFound = 2273;
// This platform has no messenger service (a code no Windows send returns).
inline constexpr uint32_t kNetMessageNotSupported = 0xFFFFFFFFu;
inline constexpr const char* kNetMessageNotSupportedText =
    "net send is not supported on this platform";

// Sends the message (UTF-16, its length in bytes two per character) to the recipient name
// through the server ("\\\\name", or empty for this machine). Returns a result code above.
uint32_t NetMessageBufferSend(const std::u16string& server, const std::u16string& recipient,
                              const std::u16string& message);

}  // namespace ov::platform
