// The tips of the day: the built-in list (count, titles, the tips given word for word, the
// leading white space, the links), the tip picked per second of the manager's clock, the two
// web-site links from init.cfg, and an empty list.
#include "web/pages/operators/TTipList.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

#include "testing/TModelTestCore.h"

namespace ov {
namespace {

std::string Tip(const TTipList& list, int number) { return list.GetAt(number - 1).text.Str(); }

TEST(TTipListTest, BuiltInTips) {
  TTipList list;
  list.LoadTips();
  ASSERT_EQ(list.GetCount(), 44);
  EXPECT_EQ(list.GetAt(0).title.Str(), "Welcome to Orvanta");
  EXPECT_EQ(list.GetAt(18).title.Str(), "OVT");
  EXPECT_EQ(list.GetAt(43).title.Str(), "Include real-time charts in alarm mail");
  EXPECT_EQ(Tip(list, 4),
            " \tAn operator group can contain one or more operators, an operator can be "
            "designated as group manager. The group manager will receive notifications if no "
            "other operator is on duty.\t");
  EXPECT_EQ(Tip(list, 21), " \tThe RDP agent can monitor Windows terminal servers.");
  EXPECT_EQ(Tip(list, 29),
            " \tYou can change the default web server port by editing the init.cfg file. The "
            "change will take effect after the next restart of the OVT service.");
  EXPECT_EQ(Tip(list, 40),
            "You can enable real time charts for each agent in the agent property page.");
  for (int n = 1; n <= 44; ++n) {
    SCOPED_TRACE(n);
    const bool plain = n >= 40 && n <= 42;
    EXPECT_EQ(Tip(list, n).rfind(" \t", 0) == 0, !plain);
  }
  EXPECT_EQ(list.GetAt(1).link.Str(),
            "<a href=\"settings.tavrix.xsi\">Click here</a> to open the program settings page");
  EXPECT_EQ(list.GetAt(16).link.Str(),
            "<a href=\"doc.xsi?docpage=171.htm\" target=\"_doc\">Read more here</a> in the "
            "planning chapter.");
  EXPECT_TRUE(list.GetAt(20).link.IsEmpty());
}

TEST(TTipListTest, OneTipPerSecondOfTheManagersClock) {
  TModelTestCore::TOptions options;
  options.fakeClock = true;
  TModelTestCore model(options);
  TTipList list(&model.Core().GetPageContext());
  list.LoadTips();
  TTip first;
  TTip again;
  ASSERT_TRUE(list.GetRandomTip(first));
  ASSERT_TRUE(list.GetRandomTip(again));
  EXPECT_EQ(first.text, again.text);
  // Over a minute of seconds more than one tip shows.
  std::set<std::string> seen;
  for (int s = 0; s < 60; ++s) {
    model.Clock().Advance(1);
    ASSERT_TRUE(list.GetRandomTip(again));
    seen.insert(again.text.Str());
  }
  EXPECT_GT(seen.size(), 1u);
}

TEST(TTipListTest, WebSiteLinksComeFromInitCfg) {
  TModelTestCore::TOptions options;
  options.makeCore = false;
  TModelTestCore model(options);
  {
    std::ofstream init(model.Root().File("init.cfg"));
    init << "tip_feedback_url=https://example.org/feedback?a=1&b=\"2\"\n"
         << "tip_tutorials_url=javascript:alert(1)\n";
  }
  model.MakeCore();
  TTipList list(&model.Core().GetPageContext());
  list.AddTip("Feedback", "text", "$feedback");
  TTip tip;
  ASSERT_TRUE(list.GetRandomTip(tip));
  EXPECT_EQ(tip.link.Str(),
            "<a href=\"https://example.org/feedback?a=1&amp;b=&quot;2&quot;\" target=\"_blank\">"
            "Click here</a> to send us your feedback");

  // Not a web address: no link.
  TTipList tutorials(&model.Core().GetPageContext());
  tutorials.AddTip("Tutorials", "text", "$tutorials");
  ASSERT_TRUE(tutorials.GetRandomTip(tip));
  EXPECT_TRUE(tip.link.IsEmpty());

  // Empty by default: the tip has no link.
  TTipList unset;
  unset.LoadTips();
  EXPECT_EQ(unset.GetAt(36).link.Str(), "$feedback");
  TTipList bare;
  bare.AddTip("Feedback", "text", "$feedback");
  ASSERT_TRUE(bare.GetRandomTip(tip));
  EXPECT_TRUE(tip.link.IsEmpty());
}

TEST(TTipListTest, EmptyListGivesNoTip) {
  TTipList list;
  TTip tip;
  EXPECT_FALSE(list.GetRandomTip(tip));
  list.AddTip("Title", "Text", nullptr);
  ASSERT_TRUE(list.GetRandomTip(tip));
  EXPECT_EQ(tip.title.Str(), "Title");
  EXPECT_TRUE(tip.link.IsEmpty());
}


// A tip that links to a page this server does not serve yet shows without its link, so that
// the home page never leads to a page that answers 404.
TEST(TTipListTest, TipsLinkOnlyToPagesThatAreServed) {
  const struct {
    const char* link;
    bool kept;
  } cases[] = {
      {"<a href=\"settings.tavrix.xsi\">Click here</a> to open", true},
      {"<a href=\"object.noc.xsi\">Click here</a> to open", true},
      {"<a href=\"operator.list.xsi\">Click here</a> to open", true},
      {"<a href=\"operator.mysettings.xsi\">Click here</a> to open", true},
      {"<a href=\"doc.xsi?docpage=171.htm\" target=\"_doc\">Read more here</a>", false},
      {"<a href=\"doc/index.htm\" target=\"_doc\">Click here</a>", false},
  };
  for (const auto& c : cases) {
    TTipList list;
    list.AddTip("Title", "Text", c.link);
    TTip tip;
    ASSERT_TRUE(list.GetRandomTip(tip));
    EXPECT_EQ(tip.link.Str(), c.kept ? std::string(c.link) : std::string()) << c.link;
    EXPECT_EQ(tip.text.Str(), "Text");
  }
}

}  // namespace
}  // namespace ov
