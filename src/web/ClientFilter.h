// The web server's client filter: which client addresses may use the web interface. The
// setting is a comma-separated list of IPv4 ranges ("10.0.0.1-10.0.0.255, 192.168.1.5 -
// 192.168.1.9"); 127.0.0.1 is always admitted and an empty list admits everyone. Pure
// functions; safe from any thread and on any input.
#pragma once

#include <cstdint>
#include <string_view>

#include "foundation/TString.h"

namespace ov {

// Reads four decimal parts (each 0 to 255, digits only) separated by "." into `value`;
// false for anything else.
bool ParseDottedQuad(std::string_view text, uint32_t& value);
// (a<<24)|(b<<16)|(c<<8)|d of a valid dotted address; 0 for anything else.
uint32_t DottedQuadToNumber(std::string_view text);

// Splits a range at its first "-" (white space allowed around the text and both parts); true
// when both parts are valid dotted addresses and the second is not below the first.
bool ParseIpRange(std::string_view range, TString& from, TString& to);

// The filter's decision for a client address (dotted text). Every item but the last may be
// empty (skipped); an item that is not a valid range refuses every client that an earlier
// item did not admit; the last item must be a valid range (so a trailing "," refuses).
bool IsClientAdmitted(std::string_view address, std::string_view filter);

}  // namespace ov
