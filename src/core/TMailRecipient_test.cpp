#include "core/TMailRecipient.h"

#include <gtest/gtest.h>

namespace ov {
namespace {

TEST(TMailRecipientTest, EmptyRecipientHasNoAddresses) {
  TMailRecipient recipient;
  EXPECT_EQ(recipient.GetName(), "");
  EXPECT_EQ(recipient.GetAddresses().GetCount(), 0);
}

TEST(TMailRecipientTest, NamedRecipientStartsWithItsFirstAddress) {
  TMailRecipient recipient("admin", "admin@example.org");
  recipient.AddAddress("pager@example.org");
  EXPECT_EQ(recipient.GetName(), "admin");
  ASSERT_EQ(recipient.GetAddresses().GetCount(), 2);
  EXPECT_EQ(recipient.GetAddresses()[0], "admin@example.org");
  EXPECT_EQ(recipient.GetAddresses()[1], "pager@example.org");
}

}  // namespace
}  // namespace ov
