#include "platform/InstanceLock.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace ov::platform {
namespace {

class InstanceLockTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/ov-lock-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_folder = pattern;
    m_path = m_folder + "/orvanta.lock";
  }
  void TearDown() override {
    unlink(m_path.c_str());
    rmdir(m_folder.c_str());
  }
  std::string m_folder;
  std::string m_path;
};

TEST_F(InstanceLockTest, SecondHolderIsRefusedUntilTheFirstReleases) {
  InstanceLock first;
  ASSERT_FALSE(first.Acquire(m_path));
  EXPECT_TRUE(first.IsHeld());

  // A second open file description conflicts just as a second process would.
  InstanceLock second;
  const Error refused = second.Acquire(m_path);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused.Code(), EWOULDBLOCK);
  EXPECT_NE(refused.Text().find("flock " + m_path), std::string::npos);
  EXPECT_FALSE(second.IsHeld());

  first.Release();
  EXPECT_FALSE(second.Acquire(m_path));
}

TEST_F(InstanceLockTest, FileHoldsTheProcessIdAndStaysReadable) {
  InstanceLock lock;
  ASSERT_FALSE(lock.Acquire(m_path));
  std::ifstream in(m_path);
  long pid = 0;
  in >> pid;
  EXPECT_EQ(pid, static_cast<long>(getpid()));
  struct stat st {};
  ASSERT_EQ(stat(m_path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(InstanceLockTest, MissingFolderIsAnErrorNamingThePath) {
  InstanceLock lock;
  const Error error = lock.Acquire(m_folder + "/no/such/folder/orvanta.lock");
  ASSERT_TRUE(error);
  EXPECT_EQ(error.Code(), ENOENT);
  EXPECT_NE(error.Text().find("open " + m_folder + "/no/such"), std::string::npos);
}

}  // namespace
}  // namespace ov::platform
