#include "platform/ExecutablePath.h"

#include <sys/stat.h>

#include <string>

#include <gtest/gtest.h>

namespace ov::platform {
namespace {

TEST(ExecutablePathTest, FolderHoldsTheExecutableAndEndsInOneSlash) {
  std::string path;
  std::string folder;
  ASSERT_FALSE(GetExecutablePath(path));
  ASSERT_FALSE(GetExecutableFolder(folder));
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.front(), '/');
  EXPECT_EQ(folder.back(), '/');
  EXPECT_NE(folder.substr(folder.size() - 2), "//");
  EXPECT_EQ(path.rfind(folder, 0), 0u);
  EXPECT_EQ(path.substr(folder.size()), "ov_platform_tests");
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0);
}

}  // namespace
}  // namespace ov::platform
