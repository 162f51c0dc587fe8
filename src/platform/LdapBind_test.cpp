#include "platform/LdapBind.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>

#include "testing/TNginxPeer.h"
#include "testing/TLoopbackListener.h"
#include "testing/TSilentListener.h"

namespace ov::platform {
namespace {

using namespace std::chrono_literals;

// The outcomes that need no directory server; the binds against slapd are the LDAP agent's
// tests.
TEST(LdapBindTest, FailuresBeforeAnyAnswer) {
  const LdapLogon anonymous;
  const LdapLogon user{"alice", "secret", "example.test"};

  bool connected = true;
  // Nobody listens: refused at once.
  const uint16_t closed = FindClosedLoopbackPort();
  Error error = LdapBind("127.0.0.1", closed, user, 2s, 5s, connected);
  EXPECT_EQ(error.Code(), ECONNREFUSED) << error.Text();
  EXPECT_FALSE(connected);

  // A server that takes the connection and never answers: the bind gives up in time.
  TLoopbackListener quiet;
  for (const LdapLogon* logon : {&anonymous, &user}) {
    const auto start = std::chrono::steady_clock::now();
    error = LdapBind("127.0.0.1", quiet.Port(), *logon, 2s, 1500ms, connected);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(error.Code(), ETIMEDOUT) << error.Text();
    EXPECT_TRUE(connected);
    EXPECT_GE(took, 1s);
    EXPECT_LT(took, 10s);
  }

  // A SYN nobody answers: the connect time-out ends it.
  TSilentListener silent;
  const auto start = std::chrono::steady_clock::now();
  error = LdapBind("127.0.0.1", silent.Port(), user, 1s, 30s, connected);
  EXPECT_TRUE(error);
  EXPECT_FALSE(connected);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);

  // Text that would change the URL never reaches the library.
  for (const char* host : {"", "host/x", "host?x", "a b", "host:1/"}) {
    SCOPED_TRACE(host);
    EXPECT_EQ(LdapBind(host, 389, user, 1s, 1s, connected).Code(), EINVAL);
  }
}

}  // namespace
}  // namespace ov::platform
