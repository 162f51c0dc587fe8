#include "foundation/TTemplateVariable.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/TTemplateParams.h"

namespace ov {
namespace {

TEST(TTemplateVariableTest, ValuesAreEscapedOnceWhenTheyEnter) {
  const struct {
    const char* value;
    const char* stored;
  } kCases[] = {
      {"plain", "plain"},
      {"", ""},
      {"<b>&'\"", "&lt;b&gt;&amp;&#39;&quot;"},
      {"&amp;", "&amp;amp;"},
      {"a<script>alert(1)</script>", "a&lt;script&gt;alert(1)&lt;/script&gt;"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.value);
    TTemplateVariable variable("v", c.value);
    EXPECT_EQ(variable.GetValue().View(), c.stored);
    // A copy carries the stored text; it is not escaped again.
    TTemplateVariable copy(variable);
    EXPECT_EQ(copy.GetValue().View(), c.stored);
    variable.SetValue(c.value);
    EXPECT_EQ(variable.GetValue().View(), c.stored);
  }
}

TEST(TTemplateVariableTest, IntegerAndMarkupForms) {
  const TTemplateVariable number("n", -42);
  EXPECT_EQ(number.GetValue().View(), "-42");
  EXPECT_EQ(number.GetType(), TTemplateVariable::kValue);

  const auto markup = TTemplateVariable::FromMarkup("bar", "<td bgcolor=\"#404080\">");
  EXPECT_EQ(markup->GetValue().View(), "<td bgcolor=\"#404080\">");
  EXPECT_EQ(markup->GetName().View(), "bar");

  const int32_t loopType = TTemplateVariable::kLoop;
  const TTemplateVariable loop("lRows", "", loopType);
  EXPECT_EQ(loop.GetType(), TTemplateVariable::kLoop);
  EXPECT_EQ(loop.GetRowCount(), 0);
}

TEST(TTemplateVariableTest, CopyIsDeep) {
  TTemplateVariable loop("lRows", "", TTemplateVariable::kLoop);
  TTemplateLoopRow* row = loop.AddRow();
  row->AddValue("x", "1");
  row->AddLoop("lInner")->AddRow()->AddValue("y", "2");

  TTemplateVariable copy(loop);
  loop.GetRow(0).SetValue("x", "changed");
  loop.AddRow();

  ASSERT_EQ(copy.GetRowCount(), 1);
  EXPECT_EQ(copy.GetType(), TTemplateVariable::kLoop);
  EXPECT_EQ(copy.GetRow(0).Find("x")->GetValue().View(), "1");
  const TTemplateVariable* inner = copy.GetRow(0).Find("lInner");
  ASSERT_NE(inner, nullptr);
  ASSERT_EQ(inner->GetRowCount(), 1);
  EXPECT_EQ(inner->GetRow(0).Find("y")->GetValue().View(), "2");
}

TEST(TTemplateLoopRowTest, FindIgnoresCaseAndSetValueDoesNot) {
  TTemplateLoopRow row;
  row.AddValue("Name", "first");
  row.AddValue("name", "second");
  row.AddValue("other", "x");
  const struct {
    const char* name;
    const char* found;  // null: not found
  } kFinds[] = {
      {"NAME", "first"}, {"name", "first"}, {"OTHER", "x"}, {"none", nullptr}, {"", nullptr}};
  for (const auto& c : kFinds) {
    SCOPED_TRACE(c.name);
    const TTemplateVariable* variable = row.Find(c.name);
    if (c.found == nullptr) {
      EXPECT_EQ(variable, nullptr);
    } else {
      ASSERT_NE(variable, nullptr);
      EXPECT_EQ(variable->GetValue().View(), c.found);
    }
  }

  row.SetValue("name", "<new>");
  EXPECT_EQ(row.GetAt(0).GetValue().View(), "first");
  EXPECT_EQ(row.GetAt(1).GetValue().View(), "&lt;new&gt;");
}

TEST(TTemplateLoopRowTest, AppendCopiesInOrder) {
  TTemplateParams page;
  page.AddValue("a", "1");
  TTemplateLoopRow other;
  other.AddValue("b", "2");
  other.AddValue("c", "3");
  page.Append(other);
  other.SetValue("b", "changed");
  page.Append(page);  // appending a list to itself copies what it held before
  ASSERT_EQ(page.GetCount(), 6);
  const char* kNames[] = {"a", "b", "c", "a", "b", "c"};
  for (int i = 0; i < page.GetCount(); ++i) {
    EXPECT_EQ(page.GetAt(i).GetName().View(), kNames[i]);
  }
  EXPECT_EQ(page.GetAt(1).GetValue().View(), "2");
  EXPECT_EQ(page.Add(nullptr), nullptr);
}

TEST(TTemplateVariableTest, EscapedExactlyOnceThroughAPlainVariable) {
  TTemplateParams params;
  params.AddValue("name", "<b>&'\"");
  std::string out;
  params.Process("<td><TMPL_VAR NAME=name></td>", nullptr, "ENG", out);
  EXPECT_EQ(out, "<td>&lt;b&gt;&amp;&#39;&quot;</td>");
}

}  // namespace
}  // namespace ov
