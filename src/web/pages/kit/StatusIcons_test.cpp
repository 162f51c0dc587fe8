// The status icons: the flag order, the status's icon and title, the links, and the grey
// cells of the NOC views.
#include "web/pages/kit/StatusIcons.h"

#include <gtest/gtest.h>

#include <string>

namespace ov {
namespace {

struct TIconCase {
  const char* name;
  int status;
  bool flags[3];
  const char* title;
  const char* link;
  const char* icon;
};

TEST(StatusIconsTest, AgentStatusIcon) {
  static const TIconCase kCases[] = {
      {"ok",
       1,
       {false, false, false},
       "Status: Ok",
       "agent.info.xsi?objectid=7&agentid=12",
       "sym_on.gif"},
      {"failed",
       2,
       {false, false, false},
       "Status: Failed",
       "agent.info.xsi?objectid=7&agentid=12",
       "sym_yellow.gif"},
      {"alarm",
       3,
       {false, false, false},
       "Status: Alarm",
       "agent.info.xsi?objectid=7&agentid=12",
       "sym_off.gif"},
      {"status 0", 0, {false, false, false}, "", "agent.info.xsi?objectid=7&agentid=12", ""},
      {"status 4", 4, {false, false, false}, "", "agent.info.xsi?objectid=7&agentid=12", ""},
      {"agent off in alarm",
       3,
       {true, true, true},
       "This agent is deactivated",
       "agent.info.xsi?objectid=7&agentid=12",
       "sym_grey.gif"},
      {"object and network off",
       1,
       {false, true, true},
       "This agent's object is deactivated",
       "object.info.xsi?objectid=7",
       "sym_grey.gif"},
      {"network off",
       2,
       {false, false, true},
       "This agent's network is deactivated",
       "network.info.xsi?networkid=3",
       "sym_grey.gif"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TString title, link, icon;
    GetAgentStatusIcon(c.status, c.flags[0], c.flags[1], c.flags[2], 12, 7, 3, title, link, icon);
    EXPECT_EQ(title.Str(), c.title);
    EXPECT_EQ(link.Str(), c.link);
    EXPECT_EQ(icon.Str(), c.icon);
  }
}

TEST(StatusIconsTest, ObjectStatusIcon) {
  // flags: all agents off, object off, network off; the object goes first, then its network.
  static const TIconCase kCases[] = {
      {"ok", 1, {false, false, false}, "Status: Ok", "object.info.xsi?objectid=7", "sym_on.gif"},
      {"failed",
       2,
       {false, false, false},
       "Status: Failed",
       "object.info.xsi?objectid=7",
       "sym_yellow.gif"},
      {"alarm",
       3,
       {false, false, false},
       "Status: Alarm",
       "object.info.xsi?objectid=7",
       "sym_off.gif"},
      {"status 0", 0, {false, false, false}, "", "object.info.xsi?objectid=7", ""},
      {"object off in an off network",
       3,
       {true, true, true},
       "This object is deactivated",
       "object.info.xsi?objectid=7",
       "sym_grey.gif"},
      {"network off",
       3,
       {true, false, true},
       "This object's network is deactivated",
       "network.info.xsi?networkid=3",
       "sym_grey.gif"},
      {"all agents off",
       3,
       {true, false, false},
       "All agents in this object are deactivated",
       "object.info.xsi?objectid=7",
       "sym_grey.gif"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TString title, link, icon;
    GetObjectStatusIcon(c.status, c.flags[0], c.flags[1], c.flags[2], 7, 3, title, link, icon);
    EXPECT_EQ(title.Str(), c.title);
    EXPECT_EQ(link.Str(), c.link);
    EXPECT_EQ(icon.Str(), c.icon);
  }
}

TEST(StatusIconsTest, NetworkStatusIcon) {
  static const TIconCase kCases[] = {
      {"ok", 1, {false}, "Status: Ok", "network.info.xsi?networkid=3", "sym_on.gif"},
      {"failed", 2, {false}, "Status: Failed", "network.info.xsi?networkid=3", "sym_yellow.gif"},
      {"alarm", 3, {false}, "Status: Alarm", "network.info.xsi?networkid=3", "sym_off.gif"},
      {"status 0", 0, {false}, "", "network.info.xsi?networkid=3", ""},
      {"off",
       3,
       {true},
       "This network is deactivated",
       "network.info.xsi?networkid=3",
       "sym_grey.gif"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TString title, link, icon;
    GetNetworkStatusIcon(c.status, c.flags[0], 3, title, link, icon);
    EXPECT_EQ(title.Str(), c.title);
    EXPECT_EQ(link.Str(), c.link);
    EXPECT_EQ(icon.Str(), c.icon);
  }
}

TEST(StatusIconsTest, AgentTypeStatusIcon) {
  static const TIconCase kCases[] = {
      {"ok", 1, {false}, "Status: Ok", "", "sym_on.gif"},
      {"failed", 2, {false}, "Status: Failed", "", "sym_yellow.gif"},
      {"alarm", 3, {false}, "Status: Alarm", "", "sym_off.gif"},
      {"status 0", 0, {false}, "", "", ""},
      {"all off", 3, {true}, "All agents of this type are deactivated", "", "sym_grey.gif"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TString title, icon;
    GetAgentTypeStatusIcon(c.status, c.flags[0], title, icon);
    EXPECT_EQ(title.Str(), c.title);
    EXPECT_EQ(icon.Str(), c.icon);
  }
}

// An output the function does not write keeps what the caller had in it.
TEST(StatusIconsTest, UnknownStatusLeavesTitleAndIcon) {
  TString title = "before", link, icon = "x.gif";
  GetAgentStatusIcon(9, false, false, false, 1, 2, 3, title, link, icon);
  EXPECT_EQ(title.Str(), "before");
  EXPECT_EQ(icon.Str(), "x.gif");
  EXPECT_EQ(link.Str(), "agent.info.xsi?objectid=2&agentid=1");
}

TEST(StatusIconsTest, CellIconRules) {
  static const struct {
    int status;
    bool has, all, objectOff, networkOff;
    const char* icon;
  } kCases[] = {
      {1, false, false, false, false, "sym_on.gif"},
      {2, false, false, false, false, "sym_yellow.gif"},
      {3, false, false, false, false, "sym_off.gif"},
      {0, false, false, false, false, ""},
      {3, true, true, false, false, "sym_grey.gif"},   // every agent of the kind off
      {1, true, false, false, false, "sym_grey.gif"},  // partly off, the rest Ok
      {3, true, false, true, false, "sym_off.gif"},    // partly off with an alarm, host off
      {2, true, false, false, true, "sym_yellow.gif"},
      {1, false, false, true, false, "sym_grey.gif"},
      {1, false, false, false, true, "sym_grey.gif"},  // a switched-off network, all Ok
      {3, false, false, false, true, "sym_grey.gif"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.status << c.has << c.all << c.objectOff << c.networkOff);
    EXPECT_STREQ(GetNocCellStatusIcon(c.status, c.has, c.all, c.objectOff, c.networkOff), c.icon);
  }
}

}  // namespace
}  // namespace ov
