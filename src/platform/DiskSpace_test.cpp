#include "platform/DiskSpace.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace ov::platform {
namespace {

TEST(DiskSpaceTest, ReportsFreeBytesOfAnExistingFolder) {
  uint64_t bytes = 0;
  EXPECT_FALSE(GetFreeDiskSpace("/", bytes));
  EXPECT_GT(bytes, 0u);
}

TEST(DiskSpaceTest, MissingPathGivesTheErrorAndZero) {
  uint64_t bytes = 12345;
  Error error = GetFreeDiskSpace("/no/such/folder", bytes);
  EXPECT_EQ(error.Code(), ENOENT);
  EXPECT_EQ(error.Text().rfind("statvfs /no/such/folder: ", 0), 0u);
  EXPECT_EQ(bytes, 0u);
}

// A share needs the Windows file-sharing client: refused, never reported as free space.
TEST(DiskSpaceTest, AWindowsShareIsNotSupported) {
  uint64_t bytes = 12345;
  Error error = GetShareFreeSpace("\\\\127.0.0.1\\d$\\", bytes);
  EXPECT_EQ(error.Code(), ENOTSUP);
  EXPECT_EQ(error.Text(), kShareDiskSpaceNotSupported);
  EXPECT_NE(error.Text().find("not supported on this platform"), std::string::npos);
  EXPECT_EQ(bytes, 0u);
}

}  // namespace
}  // namespace ov::platform
