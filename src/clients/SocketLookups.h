// The name and MAC look-ups that stand beside TSocket, over the platform's look-ups
// (platform/Resolver.h, platform/MacAddress.h). Each writes its result into a TString and
// never throws; IPv4 only, like the sockets. Thread-safe.
#pragma once

#include "foundation/TString.h"

namespace ov {

// A text with an ASCII letter is a name: its first IPv4 address goes to address (unchanged
// when it does not resolve). Any other text is copied as it is. False in every case: callers
// read the output.
bool LookupHostAddress(const TString& name, TString& address);
// A text without letters is read as an address and its host name written when one is
// registered; otherwise (and for a text with letters) the input is copied. False in every
// case.
bool LookupHostName(const TString& address, TString& name);
// The address of this machine's host name; when it resolves to a loopback address, the first
// up, non-loopback interface's IPv4 address (empty without one). False when the host name
// cannot be read.
bool GetLocalHostAddress(TString& address);
// The MAC address of the interface that holds this machine's host address, as twelve
// lower-case hex digits; the text is left unchanged when there is none (a host name on
// loopback has none).
bool GetLocalMacAddress(TString& text);
// The MAC address of a host on a local link as upper-case hex pairs joined by "-"; a text
// that starts with a digit is taken as an address, anything else is resolved first. False
// (text unchanged) when the host cannot be resolved or does not answer within 3 s.
bool GetHostMacAddress(const TString& host, TString& text);

}  // namespace ov
