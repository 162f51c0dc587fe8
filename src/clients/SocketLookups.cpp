#include "clients/SocketLookups.h"

#include <cstdio>
#include <string>

#include "clients/TSocket.h"
#include "platform/ComputerName.h"
#include "platform/LocalHost.h"
#include "platform/Resolver.h"
#include "platform/MacAddress.h"

namespace ov {

bool LookupHostAddress(const TString& name, TString& address) {
  if (!TSocket::IsHostName(name)) {
    address = name;
    return false;
  }
  std::string found;
  if (!platform::ResolveHost(name.Str(), platform::AddressFamily::kIPv4, found)) {
    address = TString(found);
  }
  return false;
}

bool LookupHostName(const TString& address, TString& name) {
  std::string found;
  if (!TSocket::IsHostName(address) && !platform::ReverseLookup(address.Str(), found)) {
    name = TString(found);
  } else {
    name = address;
  }
  return false;
}

bool GetLocalHostAddress(TString& address) {
  std::string hostName;
  if (platform::GetComputerName(hostName)) return false;
  LookupHostAddress(TString(hostName), address);
  // The name resolves to a loopback address on Debian (127.0.1.1): no address others reach
  // this machine by, so the first interface's stands in (empty without one).
  if (address.View().starts_with("127.") || address.View() == "::1") {
    address = TString(platform::FirstInterfaceIPv4());
  }
  return true;
}

bool GetLocalMacAddress(TString& text) {
  TString address;
  if (!GetLocalHostAddress(address) || address.IsEmpty()) return false;
  platform::MacAddress mac{};
  if (platform::LookUpMacAddress(address.Str(), mac)) return false;
  char digits[13] = {};
  std::snprintf(digits, sizeof(digits), "%02x%02x%02x%02x%02x%02x", mac[0], mac[1], mac[2], mac[3],
                mac[4], mac[5]);
  text = digits;
  return true;
}

bool GetHostMacAddress(const TString& host, TString& text) {
  std::string address = host.Str();
  if (address.empty() || address[0] < '0' || address[0] > '9') {
    address.clear();
    if (platform::ResolveHost(host.Str(), platform::AddressFamily::kIPv4, address)) return false;
  }
  platform::MacAddress mac{};
  if (platform::LookUpMacAddress(address, mac)) return false;
  text = TString(platform::MacAddressText(mac));
  return true;
}

}  // namespace ov
