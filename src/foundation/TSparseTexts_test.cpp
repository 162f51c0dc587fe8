#include "foundation/TSparseTexts.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace ov {
namespace {

// A run of sets, then what each of four slots reads and the summed length.
TEST(TSparseTextsTest, SetsReplaceAndEmptyTextsFreeTheirSlot) {
  using TSet = std::pair<uint8_t, const char*>;
  static const struct {
    const char* name;
    std::vector<TSet> sets;
    std::vector<std::string> expected;  // slots 0..3
  } kCases[] = {
      {"nothing set", {}, {"", "", "", ""}},
      {"one slot", {{2, "two"}}, {"", "", "two", ""}},
      {"each slot its own", {{3, "c"}, {0, "a"}, {1, "bb"}}, {"a", "bb", "", "c"}},
      {"replaced", {{1, "old"}, {1, "a longer text than fits in place"}},
       {"", "a longer text than fits in place", "", ""}},
      {"emptied, others kept", {{0, "a"}, {1, "b"}, {0, ""}}, {"", "b", "", ""}},
      {"emptied, then set again", {{1, "b"}, {1, ""}, {1, "again"}}, {"", "again", "", ""}},
      {"empty never set", {{2, ""}}, {"", "", "", ""}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TSparseTexts texts;
    for (const TSet& set : c.sets) texts.Set(set.first, set.second);
    std::size_t length = 0;
    for (uint8_t slot = 0; slot < 4; ++slot) {
      EXPECT_EQ(std::string(texts.Get(slot).View()), c.expected[slot]) << int(slot);
      length += c.expected[slot].size();
    }
    EXPECT_EQ(texts.GetTotalLength(), length);
  }
}

// A copy holds texts of its own: changing either leaves the other as it was.
TEST(TSparseTextsTest, CopiesAreIndependent) {
  TSparseTexts original;
  original.Set(0, "user");
  original.Set(5, "secret");
  TSparseTexts copy = original;
  copy.Set(0, "");
  copy.Set(5, "changed");
  original.Set(7, "added");
  EXPECT_STREQ(original.Get(0).CStr(), "user");
  EXPECT_STREQ(original.Get(5).CStr(), "secret");
  EXPECT_STREQ(copy.Get(0).CStr(), "");
  EXPECT_STREQ(copy.Get(5).CStr(), "changed");
  EXPECT_STREQ(copy.Get(7).CStr(), "");
}

}  // namespace
}  // namespace ov
