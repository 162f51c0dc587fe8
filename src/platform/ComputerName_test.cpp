#include "platform/ComputerName.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace ov::platform {
namespace {

TEST(ComputerNameTest, IsTheHostName) {
  std::string name = "stale";
  ASSERT_FALSE(GetComputerName(name));
  char expected[256] = {};
  ASSERT_EQ(::gethostname(expected, sizeof(expected) - 1), 0);
  EXPECT_EQ(name, expected);
  EXPECT_FALSE(name.empty());
}

}  // namespace
}  // namespace ov::platform
