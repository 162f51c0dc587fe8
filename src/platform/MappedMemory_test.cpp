// MappedMemory: zero bytes of the asked size, writable, moved without copying.
#include "platform/MappedMemory.h"

#include <gtest/gtest.h>

#include <string>

namespace ov::platform {
namespace {

TEST(MappedMemoryTest, ZeroWritableBlocksThatMove) {
  static const std::size_t kSizes[] = {0, 1, 4096, 5 * 1024 * 1024 + 3};
  for (std::size_t size : kSizes) {
    SCOPED_TRACE(std::to_string(size));
    MappedMemory memory;
    ASSERT_FALSE(memory.Allocate(size));
    ASSERT_NE(nullptr, memory.Data());
    ASSERT_GE(memory.Size(), size);
    for (std::size_t i = 0; i < size; i += 4093) EXPECT_EQ(0, memory.Data()[i]);
    if (size > 0) memory.Data()[size - 1] = 7;
    MappedMemory moved(std::move(memory));
    EXPECT_EQ(nullptr, memory.Data());
    if (size > 0) {
      EXPECT_EQ(7, moved.Data()[size - 1]);
    }
  }
}

}  // namespace
}  // namespace ov::platform
