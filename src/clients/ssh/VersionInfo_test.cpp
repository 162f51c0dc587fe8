#include "clients/ssh/VersionInfo.h"

#include <gtest/gtest.h>

#include "clients/ssh/SshError.h"

namespace ov::SSH {
namespace {

TEST(VersionInfoTest, ApplicationNames) {
  static const struct {
    std::string name;
    const char* error;  // null: accepted
    const char* comments;
  } kCases[] = {
      {"TestSshExecClient 1.0", nullptr, "sshlib: TestSshExecClient 1.0"},
      {"  padded name  ", nullptr, "sshlib: padded name"},
      {"tab\there", "appNameAndVersion contains invalid characters", nullptr},
      {"high\x7f", "appNameAndVersion contains invalid characters", nullptr},
      {"caf\xc3\xa9", "appNameAndVersion contains invalid characters", nullptr},
      {"   ", "appNameAndVersion must not be empty", nullptr},
      {"", "appNameAndVersion must not be empty", nullptr},
      {std::string(232, 'a'), nullptr, nullptr},
      {std::string(233, 'a'), "appNameAndVersion is too large", nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name.size() > 40 ? std::to_string(c.name.size()) + " characters" : c.name);
    try {
      const VersionInfo info = VersionInfo::FromAppName(c.name);
      ASSERT_EQ(c.error, nullptr) << "accepted";
      EXPECT_EQ(info.protoversion, "2.0");
      EXPECT_EQ(info.softwareversion, "1.29");
      if (c.comments) {
        EXPECT_EQ(info.comments, c.comments);
      }
      EXPECT_EQ(info.line, "SSH-2.0-1.29 " + info.comments);
      EXPECT_LE(info.line.size(), 253u);
      if (c.name.size() == 232) {
        EXPECT_EQ(info.line.size(), 253u);
      }
    } catch (const Err& e) {
      ASSERT_NE(c.error, nullptr) << e.what();
      EXPECT_EQ(e.what(), std::string("SSH: ") + c.error);
      EXPECT_EQ(e.GetErrorType(), CryptoPP::Exception::INVALID_DATA_FORMAT);
    }
  }
}

TEST(VersionInfoTest, ParsesReceivedLines) {
  static const struct {
    const char* line;
    const char* proto;
    const char* software;
    const char* comments;
  } kCases[] = {
      {"SSH-2.0-OpenSSH_9.2p1 Debian-2+deb12u6", "2.0", "OpenSSH_9.2p1", "Debian-2+deb12u6"},
      {"SSH-1.99-Old", "1.99", "Old", ""},
      {"SSH-2.0-", "2.0", "", ""},
      {"SSH-2.0", "2.0", "", ""},
      {"SSH--x y z", "", "x", "y z"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    const VersionInfo info = VersionInfo::Parse(c.line);
    EXPECT_EQ(info.protoversion, c.proto);
    EXPECT_EQ(info.softwareversion, c.software);
    EXPECT_EQ(info.comments, c.comments);
    EXPECT_EQ(info.line, c.line);
  }
}

}  // namespace
}  // namespace ov::SSH
