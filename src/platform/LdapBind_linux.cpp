#include "platform/LdapBind.h"

#include <ldap.h>
#include <openldap.h>
#include <sasl/sasl.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <vector>

namespace ov::platform {

const char* const kLdapPasswordMechanisms[4] = {"SCRAM-SHA-256", "SCRAM-SHA-1", "DIGEST-MD5",
                                                "NTLM"};

namespace {

using Clock = std::chrono::steady_clock;

// The session, released on every path.
class Session {
 public:
  ~Session() {
    if (m_ld != nullptr) ldap_unbind_ext_s(m_ld, nullptr, nullptr);
  }
  LDAP*& Get() { return m_ld; }

 private:
  LDAP* m_ld = nullptr;
};

// A host goes into an LDAP URL: anything but a name or an address could change its meaning.
bool IsPlainHost(std::string_view host) {
  if (host.empty()) return false;
  return std::all_of(host.begin(), host.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '.' || c == '-' || c == ':' || c == '_';
  });
}

timeval ToTimeval(std::chrono::milliseconds wait) {
  wait = std::max(wait, std::chrono::milliseconds(1));
  timeval value{};
  value.tv_sec = static_cast<time_t>(wait.count() / 1000);
  value.tv_usec = static_cast<suseconds_t>((wait.count() % 1000) * 1000);
  return value;
}

// The time left until the deadline, as libldap's wait of every synchronous call.
std::chrono::milliseconds SetWaitUntil(LDAP* ld, Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  const timeval wait = ToTimeval(left);
  ldap_set_option(ld, LDAP_OPT_TIMEOUT, &wait);
  return left;
}

int ErrorCode(int result) {
  switch (result) {
    case LDAP_TIMEOUT:
    case LDAP_TIMELIMIT_EXCEEDED:
      return ETIMEDOUT;
    case LDAP_SERVER_DOWN:
    case LDAP_CONNECT_ERROR:
      return ECONNREFUSED;
    case LDAP_INVALID_CREDENTIALS:
    case LDAP_INAPPROPRIATE_AUTH:
    case LDAP_STRONG_AUTH_REQUIRED:
    case LDAP_INSUFFICIENT_ACCESS:
      return EACCES;
    case LDAP_AUTH_UNKNOWN:
    case LDAP_NOT_SUPPORTED:
      return ENOTSUP;
    default:
      return EPROTO;
  }
}

Error LdapError(std::string_view call, std::string_view subject, int result) {
  return Error::WithReason(call, subject, ErrorCode(result), ldap_err2string(result));
}

// Hands the logon to the SASL mechanism: the user as the authentication id, no separate
// authorization id, the realm and the password.
int Interact(LDAP* /*ld*/, unsigned /*flags*/, void* defaults, void* prompts) {
  const auto* logon = static_cast<const LdapLogon*>(defaults);
  for (auto* prompt = static_cast<sasl_interact_t*>(prompts); prompt->id != SASL_CB_LIST_END;
       ++prompt) {
    const std::string* value = nullptr;
    static const std::string kNone;
    switch (prompt->id) {
      case SASL_CB_AUTHNAME:
        value = &logon->user;
        break;
      case SASL_CB_PASS:
        value = &logon->password;
        break;
      case SASL_CB_GETREALM:
        value = &logon->realm;
        break;
      default:
        value = &kNone;
        break;
    }
    prompt->result = value->c_str();
    prompt->len = static_cast<unsigned>(value->size());
  }
  return LDAP_SUCCESS;
}

// The SASL mechanisms the server's root entry lists.
int ReadMechanisms(LDAP* ld, Clock::time_point deadline, std::vector<std::string>& mechanisms) {
  char attribute[] = "supportedSASLMechanisms";
  char* attributes[] = {attribute, nullptr};
  timeval wait = ToTimeval(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
  LDAPMessage* result = nullptr;
  const int rc = ldap_search_ext_s(ld, "", LDAP_SCOPE_BASE, "(objectClass=*)", attributes, 0,
                                   nullptr, nullptr, &wait, 1, &result);
  if (rc == LDAP_SUCCESS) {
    if (LDAPMessage* entry = ldap_first_entry(ld, result)) {
      if (berval** values = ldap_get_values_len(ld, entry, attribute)) {
        for (berval** value = values; *value != nullptr; ++value) {
          mechanisms.emplace_back((*value)->bv_val, (*value)->bv_len);
        }
        ldap_value_free_len(values);
      }
    }
  }
  if (result != nullptr) ldap_msgfree(result);
  return rc;
}

}  // namespace

Error LdapBind(const std::string& host, uint16_t port, const LdapLogon& logon,
               std::chrono::milliseconds connectTimeout, std::chrono::milliseconds bindTimeout,
               bool& connected, int connectedFd) {
  connected = false;
  // The descriptor made ahead is the session's once it has one, closed here until then.
  struct Adopted {
    int fd;
    ~Adopted() {
      if (fd >= 0) ::close(fd);
    }
  } adopted{connectedFd};
  const std::string subject = host + ":" + std::to_string(port);
  if (!IsPlainHost(host)) return Error(EINVAL, "ldap_initialize " + subject + ": bad host name");
  const bool ipv6 = host.find(':') != std::string::npos;
  const std::string url =
      "ldap://" + (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);

  Session session;
  int rc = adopted.fd >= 0 ? ldap_init_fd(adopted.fd, LDAP_PROTO_TCP, url.c_str(), &session.Get())
                           : ldap_initialize(&session.Get(), url.c_str());
  if (rc != LDAP_SUCCESS) {
    return LdapError(adopted.fd >= 0 ? "ldap_init_fd" : "ldap_initialize", subject, rc);
  }
  adopted.fd = -1;
  LDAP* ld = session.Get();
  const int version = LDAP_VERSION3;
  ldap_set_option(ld, LDAP_OPT_PROTOCOL_VERSION, &version);
  ldap_set_option(ld, LDAP_OPT_REFERRALS, LDAP_OPT_OFF);
  const timeval connectWait = ToTimeval(connectTimeout);
  ldap_set_option(ld, LDAP_OPT_NETWORK_TIMEOUT, &connectWait);

  if (connectedFd < 0) {
    rc = ldap_connect(ld);
    if (rc != LDAP_SUCCESS) return LdapError("ldap_connect", subject, rc);
  }
  connected = true;
  const Clock::time_point deadline = Clock::now() + bindTimeout;

  if (logon.user.empty() && logon.password.empty() && logon.realm.empty()) {
    // Anonymous: no name and no password, so nothing secret goes over the wire.
    SetWaitUntil(ld, deadline);
    berval none{0, nullptr};
    rc = ldap_sasl_bind_s(ld, "", LDAP_SASL_SIMPLE, &none, nullptr, nullptr, nullptr);
    return rc == LDAP_SUCCESS ? Error() : LdapError("ldap_sasl_bind_s (anonymous)", subject, rc);
  }

  std::vector<std::string> offered;
  rc = ReadMechanisms(ld, deadline, offered);
  if (rc != LDAP_SUCCESS) return LdapError("ldap_search_ext_s (root DSE)", subject, rc);
  Error last(ENOTSUP, "ldap_sasl_interactive_bind_s " + subject +
                          ": the server offers no password mechanism");
  for (const char* mechanism : kLdapPasswordMechanisms) {
    if (std::find(offered.begin(), offered.end(), mechanism) == offered.end()) continue;
    if (SetWaitUntil(ld, deadline).count() <= 0) {
      return Error(ETIMEDOUT, "ldap_sasl_interactive_bind_s " + subject + ": timed out");
    }
    rc = ldap_sasl_interactive_bind_s(ld, nullptr, mechanism, nullptr, nullptr, LDAP_SASL_QUIET,
                                      Interact, const_cast<LdapLogon*>(&logon));
    if (rc == LDAP_SUCCESS) return Error();
    last = LdapError(std::string("ldap_sasl_interactive_bind_s ") + mechanism, subject, rc);
    // The server's verdict (or a dead connection) ends it; a mechanism this side cannot run
    // gives way to the next.
    if (rc > 0 || rc == LDAP_SERVER_DOWN || rc == LDAP_TIMEOUT) return last;
  }
  return last;
}

}  // namespace ov::platform
