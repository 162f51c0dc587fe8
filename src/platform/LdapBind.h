// A bind to an LDAP server, in place of the platform LDAP library's open, connect,
// negotiated bind and unbind: OpenLDAP's libldap with a SASL password mechanism of Cyrus SASL
// (SCRAM-SHA-256, SCRAM-SHA-1, DIGEST-MD5, NTLM, the first the server offers). The password
// never goes over the wire in clear: no simple bind with a password, and no mechanism that
// would let the service's own credentials (a Kerberos ticket, say) stand in for the caller's.
// Plain function; thread-safe; never throws.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/Error.h"

namespace ov::platform {

struct LdapLogon {
  std::string user;      // the authentication id
  std::string password;
  std::string realm;     // the domain of the account
};

// Opens a session to host:port (connect bounded by connectTimeout), reads the server's
// SASL mechanisms and binds: anonymously when user, password and realm are all empty, else
// with the first password mechanism of the list the server offers. The whole bind gives up
// after bindTimeout. The session is released on every path. An error names the step and
// carries the library's text; connected tells whether the failure came after the connection
// stood (the server's answer, or its silence). `connectedFd` (not -1): a descriptor already
// connected to host:port (made ahead with no thread waiting), which the session takes over in
// place of its own connect, and closes on every path.
Error LdapBind(const std::string& host, uint16_t port, const LdapLogon& logon,
               std::chrono::milliseconds connectTimeout, std::chrono::milliseconds bindTimeout,
               bool& connected, int connectedFd = -1);

// The password mechanisms, in the order they are preferred.
extern const char* const kLdapPasswordMechanisms[4];

}  // namespace ov::platform
