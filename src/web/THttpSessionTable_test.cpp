#include "web/THttpSessionTable.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "testing/TFakeClock.h"

namespace ov {
namespace {

TEST(THttpSessionTableTest, IdsAreTwentyFourCharactersOfTheAlphabetAndDistinct) {
  std::set<std::string> seen;
  std::set<char> characters;
  for (int i = 0; i < 2000; ++i) {
    const std::string id = THttpSessionTable::MakeSessionId().Str();
    ASSERT_EQ(id.size(), 24u);
    for (char c : id) {
      ASSERT_TRUE((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) << id;
      characters.insert(c);
    }
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 2000u);
  EXPECT_EQ(characters.size(), 62u);  // 48,000 draws reach every character
}

// Found by id (the hash map's key) however many sessions there are; an idle one is ended by
// the look-up that finds it, with the same log line as before.
TEST(THttpSessionTableTest, LookUpByIdEndsAnIdleSessionAndLogsIt) {
  ::ov::TFakeClock clock{1700000000};
  std::vector<std::string> log;
  THttpSessionTable table(clock, [&](const TString& text) { log.push_back(text.Str()); });
  for (int i = 0; i < 100; ++i) {
    table.Add(MakeRef<THttpSession>(TString("op" + std::to_string(i)),
                                    TString("id" + std::to_string(i)), table.NowSeconds()));
  }
  EXPECT_EQ(table.LookUp("id42", true)->GetUserName().Str(), "op42");
  EXPECT_FALSE(table.LookUp("id100", true));
  EXPECT_FALSE(table.LookUp("", true));
  EXPECT_EQ(table.GetLookUpCount(), 2u);  // an empty id is no look-up
  // A second login of an operator ends the first session.
  table.Add(MakeRef<THttpSession>(TString("op7"), TString("new7"), table.NowSeconds()));
  EXPECT_FALSE(table.LookUp("id7", true));
  EXPECT_EQ(table.GetCount(), 100);

  clock.Set(clock.Now() + 20 * 60);
  ASSERT_TRUE(table.LookUp("id1", true));  // refreshed: twenty more minutes from here
  clock.Set(clock.Now() + 1);
  EXPECT_FALSE(table.LookUp("id2", true));
  EXPECT_EQ(log, std::vector<std::string>{"Operator op2 session timeout"});
  EXPECT_EQ(table.GetCount(), 99);
  EXPECT_TRUE(table.LookUp("id1", false));
  EXPECT_EQ(table.RemoveById("id1")->GetUserName().Str(), "op1");
  EXPECT_FALSE(table.LookUp("id1", false));
}

}  // namespace
}  // namespace ov
