#include "web/PageUtil.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "foundation/TNameValue.h"
#include "foundation/TNameValueList.h"
#include "foundation/TPropertyRecord.h"
#include "foundation/TTemplateParams.h"
#include "foundation/TTemplateVariable.h"
#include "foundation/TTime.h"

namespace ov {
namespace {

TEST(PageUtilTest, MakePercentBar) {
  const struct {
    int percent;
    int dark;
  } kCases[] = {{0, 0},   {5, 1},    {6, 2},  {50, 10}, {95, 19},
                {96, 20}, {100, 20}, {-3, 0}, {250, 20}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.percent);
    TString html("x");
    MakePercentBar(c.percent, html);
    std::string expected = "x";
    for (int i = 0; i < 20; ++i) {
      expected += i < c.dark ? "<td bgcolor=\"#404080\" width=\" 5%\">"
                             : "<td bgcolor=\"#ffffff\" width=\" 5%\">";
    }
    EXPECT_EQ(html.View(), expected);
  }
}

TEST(PageUtilTest, IsValidMacAddress) {
  const struct {
    const char* text;
    bool valid;
  } kCases[] = {
      {"00-1A-2B-3C-4D-5E", true},
      {"00-1a-2b-3c-4d-5e", true},
      {" 00-1a-2B-3c-4D-5e\r\n", true},
      {"00:1A:2B:3C:4D:5E", false},
      {"001A2B3C4D5E", false},
      {"00-1A-2B-3C-4D-5", false},
      {"00-1A-2B-3C-4D-5E-", false},
      {"00-1A-2B-3C-4D-5G", false},
      {"0-01A-2B-3C-4D-5E", false},
      {"", false},
      {"   ", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(IsValidMacAddress(c.text), c.valid);
  }
}

TEST(PageUtilTest, IsAllDigits) {
  const struct {
    const char* text;
    bool digits;
  } kCases[] = {{nullptr, false}, {"", true},    {"0123456789", true}, {"12a", false},
                {" 1", false},    {"-1", false}, {"1.5", false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text == nullptr ? "null" : c.text);
    EXPECT_EQ(IsAllDigits(c.text), c.digits);
  }
}

// Pages take the days of a month from the foundation's time helpers.
TEST(PageUtilTest, DaysInMonthOfFebruary) {
  const struct {
    int year;
    int days;
  } kCases[] = {{2000, 29}, {2004, 29}, {2001, 28}, {2100, 28}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.year);
    EXPECT_EQ(DaysInMonth(c.year, 2), c.days);
  }
}

TEST(PageUtilTest, AppendFirstLine) {
  const struct {
    const char* text;
    const char* expected;
  } kCases[] = {
      {"single line", "single line"},
      {"first\r\nsecond", "first"},
      {"first\nsecond\r\nthird", "first\nsecond"},
      {"first\nsecond", "first"},
      {"\r\nsecond", ""},
      {"", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    TString out(">");
    AppendFirstLine(c.text, out);
    EXPECT_EQ(out.View(), std::string(">") + c.expected);
  }
}

TEST(PageUtilTest, CheckPortValue) {
  const struct {
    const char* value;  // null: no pair
    bool ok;
    int port;  // -7: left alone
    const char* error;
  } kCases[] = {
      {nullptr, false, -7, ""},
      {"", true, -7, ""},
      {"   ", true, -7, ""},
      {"0", true, 0, ""},
      {"22", true, 22, ""},
      {" 22", true, 22, ""},
      {"22 ", true, 22, ""},
      {"65535", true, 65535, ""},
      {"65536", false, 65536, "Invalid SSH port entered"},
      {"-1", false, -7, "Invalid SSH port entered"},
      {"2 2", false, -7, "Invalid SSH port entered"},
      {"port", false, -7, "Invalid SSH port entered"},
      {"99999999999999999999", false, -7, "Invalid SSH port entered"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.value == nullptr ? "no pair" : c.value);
    const TNameValue pair("txtPort", c.value == nullptr ? "" : c.value);
    int port = -7;
    TString error;
    EXPECT_EQ(CheckPortValue(c.value == nullptr ? nullptr : &pair, "SSH port", port, error), c.ok);
    EXPECT_EQ(port, c.port);
    EXPECT_EQ(error.View(), c.error);
  }
}

TNameValueList MakeRecords(
    std::initializer_list<std::vector<std::pair<const char*, const char*>>> rows) {
  TNameValueList list;
  for (const auto& pairs : rows) {
    TPropertyRecord record;
    for (const auto& [name, value] : pairs) record.AddValue(name, value);
    list.GetRecords().AddTail(record);
  }
  return list;
}

TEST(PageUtilTest, FillSelectListEscapesOnceAndMarksTheSelected) {
  const TNameValueList result = MakeRecords({
      {{"name", "<b>&'\""}, {"id", "<b>"}},
      {{"name", "no id"}},
      {{"name", "three"}, {"id", "3"}},
      {{"name", "four"}, {"id", "4"}},
  });
  TPtrArray<TString> selected;
  selected.Add(TString("<b>"));
  selected.Add(TString("4"));
  TTemplateParams params;
  FillSelectList(params, result, "lItems", "name", "id", "item_name", "item_id", selected);
  FillSelectListById(params, result, "lById", "name", "id", "item_name", "item_id", "3");
  FillSelectListById(params, result, "lNone", "name", "id", "item_name", "item_id", "");
  FillSelectListById(params, result, "lNames", "name", "", "item_name", "item_id", "3");

  const char kTemplate[] =
      "<TMPL_LOOP NAME=%s><option value=\"<TMPL_VAR NAME=item_id>\" "
      "<TMPL_VAR NAME=item_id_sel>><TMPL_VAR NAME=item_name></option>\n</TMPL_LOOP>";
  const struct {
    const char* loop;
    const char* expected;
  } kCases[] = {
      {"lItems",
       "<option value=\"&lt;b&gt;\" selected>&lt;b&gt;&amp;&#39;&quot;</option>\n"
       "<option value=\"\" >no id</option>\n"
       "<option value=\"3\" >three</option>\n"
       "<option value=\"4\" selected>four</option>\n"},
      {"lById",
       "<option value=\"&lt;b&gt;\" >&lt;b&gt;&amp;&#39;&quot;</option>\n"
       "<option value=\"\" >no id</option>\n"
       "<option value=\"3\" selected>three</option>\n"
       "<option value=\"4\" >four</option>\n"},
      {"lNone",
       "<option value=\"&lt;b&gt;\" >&lt;b&gt;&amp;&#39;&quot;</option>\n"
       "<option value=\"\" >no id</option>\n"
       "<option value=\"3\" >three</option>\n"
       "<option value=\"4\" >four</option>\n"},
      {"lNames",
       "<option value=\"\" >&lt;b&gt;&amp;&#39;&quot;</option>\n"
       "<option value=\"\" >no id</option>\n"
       "<option value=\"\" >three</option>\n"
       "<option value=\"\" >four</option>\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.loop);
    std::string out;
    params.Process(TString::Formatted(kTemplate, c.loop).View(), nullptr, "ENG", out);
    EXPECT_EQ(out, c.expected);
  }
  // The row without a second value holds the first variable only.
  const TTemplateVariable* loop = params.Find("lItems");
  ASSERT_NE(loop, nullptr);
  ASSERT_EQ(loop->GetRowCount(), 4);
  EXPECT_EQ(loop->GetRow(1).GetCount(), 1);
  EXPECT_EQ(loop->GetRow(0).GetCount(), 3);
}

// Rows of (name, column value, status) records sorted; returns the names in result order.
std::string SortNames(
    const char* column, bool numeric, bool byStatus, bool group,
    std::initializer_list<std::vector<std::pair<const char*, const char*>>> rows) {
  TPtrArray<TSortRow> sortRows;
  for (const auto& pairs : rows) {
    TSortRow row;
    row.numeric = numeric;
    row.column = column;
    for (const auto& [name, value] : pairs) row.record.AddValue(name, value);
    sortRows.Add(row);
  }
  TNameValueList result = MakeRecords({{{"name", "stale"}}});
  if (byStatus) {
    SortRowsByStatus(sortRows, "status", result, group);
  } else {
    SortRecordRows(sortRows, result);
  }
  std::string names;
  for (int i = 0; i < result.GetRecords().GetCount(); ++i) {
    TString name;
    result.GetRecords().GetAt(i).GetValue("name", &name);
    names += std::string(name.View()) + " ";
  }
  return names;
}

TEST(PageUtilTest, SortingRules) {
  const struct {
    const char* what;
    std::string names;
    const char* expected;
  } kCases[] = {
      {"percentages descending",
       SortNames("uptimestat_uptime_percent", true, false, false,
                 {{{"name", "a"}, {"uptimestat_uptime_percent", "99.5"}},
                  {{"name", "b"}, {"uptimestat_uptime_percent", "100"}},
                  {{"name", "c"}, {"uptimestat_uptime_percent", "7.25"}},
                  {{"name", "d"}}}),
       "b a c d "},
      {"downtime percentages descending",
       SortNames("uptimestat_downtime_percent", true, false, false,
                 {{{"name", "a"}, {"uptimestat_downtime_percent", "0.5"}},
                  {{"name", "b"}, {"uptimestat_downtime_percent", "nan"}},
                  {{"name", "c"}, {"uptimestat_downtime_percent", "12"}}}),
       "c a b "},
      {"other numbers ascending",
       SortNames("interval", true, false, false,
                 {{{"name", "ten"}, {"interval", "10"}},
                  {{"name", "two"}, {"interval", "2"}},
                  {{"name", "minus"}, {"interval", "-1"}},
                  {{"name", "text"}, {"interval", "x"}}}),
       "minus text two ten "},
      {"text ignores case",
       SortNames(
           "name", false, false, false,
           {{{"name", "beta"}}, {{"name", "Gamma"}}, {{"name", "alpha2"}}, {{"name", "Alpha"}}}),
       "Alpha alpha2 beta Gamma "},
      {"equal rows keep their order",
       SortNames("kind", false, false, false,
                 {{{"name", "1"}, {"kind", "X"}},
                  {{"name", "2"}, {"kind", "x"}},
                  {{"name", "3"}, {"kind", "a"}}}),
       "3 1 2 "},
      {"equal rows of a longer list keep their order, whatever their case",
       SortNames("kind", false, false, false,
                 {{{"name", "1"}, {"kind", "b"}},
                  {{"name", "2"}, {"kind", "A"}},
                  {{"name", "3"}, {"kind", "a"}},
                  {{"name", "4"}, {"kind", "B"}},
                  {{"name", "5"}, {"kind", "c"}},
                  {{"name", "6"}, {"kind", "a"}},
                  {{"name", "7"}, {"kind", "b"}},
                  {{"name", "8"}, {"kind", "C"}},
                  {{"name", "9"}, {"kind", "A"}}}),
       "2 3 6 9 1 4 7 5 8 "},
      {"status compares status_sort",
       SortNames("status", false, false, false,
                 {{{"name", "ok"}, {"status", "Ok"}, {"status_sort", "3"}},
                  {{"name", "alarm"}, {"status", "Alarm"}, {"status_sort", "1"}},
                  {{"name", "failed"}, {"status", "Failed"}, {"status_sort", "2"}}}),
       "alarm failed ok "},
      {"alarm before failed before the rest, whatever the column",
       SortNames("name", false, true, true,
                 {{{"name", "a"}, {"status", "1"}},
                  {{"name", "b"}, {"status", "2"}},
                  {{"name", "c"}},
                  {{"name", "z"}, {"status", "3"}},
                  {{"name", "d"}, {"status", "2"}},
                  {{"name", "e"}, {"status", "3"}}}),
       "e z b d a c "},
      {"without the group flag one group",
       SortNames("name", false, true, false,
                 {{{"name", "b"}, {"status", "3"}}, {{"name", "a"}, {"status", "1"}}}),
       "a b "},
      {"no rows empties the result", SortNames("name", false, false, false, {}), ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.names, c.expected);
  }
}

}  // namespace
}  // namespace ov
