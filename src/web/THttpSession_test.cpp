#include "web/THttpSession.h"

#include <string>

#include <gtest/gtest.h>

namespace ov {
namespace {

std::string HistoryText(const THttpSession& session) {
  std::string text;
  for (const auto& [url, name] : session.GetHistory()) text += url.Str() + "|" + name.Str() + " ";
  return text;
}

TEST(THttpSessionTest, HistoryKeepsTheNewestFour) {
  THttpSession session("admin", "ID", 1000);
  session.AddHistory("a.xsi", "A");
  session.AddHistory("b.xsi", "B");
  session.AddHistory("c.xsi", "C");
  session.AddHistory("d.xsi", "D");
  EXPECT_EQ(HistoryText(session), "a.xsi|A b.xsi|B c.xsi|C d.xsi|D ");
  session.AddHistory("e.xsi", "E");
  EXPECT_EQ(HistoryText(session), "b.xsi|B c.xsi|C d.xsi|D e.xsi|E ");
  session.AddHistory("c.xsi", "C");  // revisited: moves to the end
  EXPECT_EQ(HistoryText(session), "b.xsi|B d.xsi|D e.xsi|E c.xsi|C ");
  session.AddHistory("c.xsi", "Other name");  // another name is another entry
  EXPECT_EQ(HistoryText(session), "d.xsi|D e.xsi|E c.xsi|C c.xsi|Other name ");
}

TEST(THttpSessionTest, ExpiresAfterMoreThanTwentyMinutes) {
  static const struct {
    int64_t idle;
    bool expired;
  } kCases[] = {{0, false}, {20 * 60 - 1, false}, {20 * 60, false}, {20 * 60 + 1, true},
                {20 * 60 + 59, true}, {21 * 60, true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.idle);
    THttpSession session("admin", "ID", 1000);
    EXPECT_EQ(session.IsExpired(1000 + c.idle), c.expired);
    session.Touch(2000);
    EXPECT_FALSE(session.IsExpired(2000 + 20 * 60));
  }
}

TEST(THttpSessionTest, NodeStateSetsAreMadeOnFirstUse) {
  THttpSession session("admin", "ID", 0);
  EXPECT_FALSE(session.GetNodeStateSet(0));
  EXPECT_FALSE(session.GetNodeStateSet(4));
  const TRefPtr<TNodeStateList> one = session.GetNodeStateSet(1);
  ASSERT_TRUE(one);
  EXPECT_EQ(session.GetNodeStateSet(1), one);
  EXPECT_NE(session.GetNodeStateSet(3), one);
}

TEST(TWebSessionPageListTest, OnlyTheLastPageWaits) {
  TWebSessionPageList list;
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(list.PopPage().m_nextUrl.Str(), "index.xsi");
  TWebSessionPage first;
  first.m_message = "first";
  TWebSessionPage second;
  second.m_message = "second";
  second.m_nextUrl = "report.list.xsi";
  EXPECT_TRUE(list.AddPage(first));
  EXPECT_TRUE(list.AddPage(second));
  EXPECT_EQ(list.GetCount(), 1);
  const TWebSessionPage page = list.PopPage();
  EXPECT_EQ(page.m_message.Str(), "second");
  EXPECT_EQ(page.m_nextUrl.Str(), "report.list.xsi");
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(first.m_nextUrl.Str(), "index.xsi");  // a page made without one offers the home page
}

TEST(TNodeStateListTest, StatesByNodeKindAndOwner) {
  const TRefPtr<TNodeStateList> list = MakeRef<TNodeStateList>();
  TNodeStateGuard guard(*list);
  ASSERT_TRUE(guard.IsHeld());
  uint32_t state = 99;
  EXPECT_FALSE(list->GetState(7, state, -1, 1));
  list->SetAllStates(1);  // nothing to change on an empty list
  EXPECT_FALSE(list->GetState(7, state, -1, 1));

  list->SetState(7, 1, 10, 1);
  list->SetState(7, 1, 20, 1);
  list->SetState(7, 0, -1, 1);  // the first entry of node 7, whatever its owner
  EXPECT_TRUE(list->GetState(7, state, 10, 1));
  EXPECT_EQ(state, 0u);
  EXPECT_TRUE(list->GetState(7, state, 20, 1));
  EXPECT_EQ(state, 1u);
  EXPECT_FALSE(list->GetState(7, state, 10, 2));  // another kind
  EXPECT_EQ(list->GetCount(), 2);

  list->SetState(8, 1, -1, 1);  // no entry yet: one for every owner
  EXPECT_TRUE(list->GetState(8, state, 55, 1));
  EXPECT_EQ(state, 1u);
  list->SetAllStates(0);
  EXPECT_TRUE(list->GetState(8, state, 55, 1));
  EXPECT_EQ(state, 0u);
}

TEST(TNodeStateListTest, LockIsNotHadTwice) {
  TNodeStateList list;
  ASSERT_TRUE(list.Lock());
  EXPECT_FALSE(list.Lock(std::chrono::milliseconds(10)));
  list.Unlock();
  EXPECT_TRUE(list.Lock(std::chrono::milliseconds(10)));
  list.Unlock();
}

}  // namespace
}  // namespace ov
