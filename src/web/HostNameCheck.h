// THostNameCheck: which names the web server answers to (the Host header of a request). A page
// of another site can point its own name at this server (DNS rebinding); the browser then
// sends that site's name as Host and treats the answers as that site's, so a login there
// would be the other site's to read. Only IP literals, "localhost", this machine's own names
// and the names an administrator lists are answered. Set up before the server starts, then
// read-only: any connection thread may ask.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ov {

class THostNameCheck {
 public:
  // The init.cfg setting that lists further names (comma-separated; empty by default).
  static constexpr const char* kSettingName = "webserver_hostnames";

  // Adds the names of a comma-separated list (blanks around a name and empty items ignored).
  void AddNames(std::string_view commaList);
  // Adds this machine's host name and, for a dotted one, its first label.
  void AddMachineNames();

  // True for a Host header value the server answers: an IPv4 or bracketed IPv6 literal,
  // "localhost", or a name added (compared ignoring ASCII case and a trailing dot), each
  // with or without a port.
  bool IsAllowed(std::string_view hostHeader) const;
  // The name part of a Host header value: the port and a trailing dot cut off, brackets kept
  // for an IPv6 literal.
  static std::string_view NamePart(std::string_view hostHeader);

 private:
  std::vector<std::string> m_names;  // lower case, without a trailing dot
};

}  // namespace ov
