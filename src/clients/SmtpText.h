// What the SMTP client reads from a mail server and how it shapes the text it sends inside
// DATA, apart from the socket so that it can be tested and fuzzed on bytes alone. Replies are
// whatever the server sent: any length, any byte values, NUL included.
// Thread-safe (pure functions).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ov {

// The length of the first complete reply at the front of text: its lines up to and including
// the first one ended by LF whose fourth character is not "-" ("250-" lines continue a reply,
// "250 " or a shorter line ends it). 0 while no such line has arrived.
size_t FindSmtpReplyEnd(std::string_view text);

// Whether a reply is negative: its code (the first three characters) begins with "4" or "5".
bool IsNegativeSmtpReply(std::string_view reply);

// The text as it goes between DATA and the final lone period: every line end becomes CR LF
// (a bare CR or LF too: a bare LF could let a server see a second message, strict servers
// refuse it) and a line that begins with a period gets one more in front (dot-stuffing).
std::string ToSmtpData(std::string_view text);

// Base64 (standard alphabet, "=" padding) in lines of 72 characters, each ended by LF.
std::string EncodeBase64Lines(const std::vector<uint8_t>& data);

}  // namespace ov
