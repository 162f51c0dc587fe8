#include "foundation/TTemplateParams.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/TMemoryTemplateSource.h"
#include "foundation/TTemplateOutput.h"
#include "foundation/TTemplateVariable.h"

namespace ov {
namespace {

std::string Render(const TTemplateParams& params, std::string_view text,
                   TTemplateSource* store = nullptr) {
  std::string out;
  EXPECT_TRUE(params.Process(text, store, "ENG", out));
  return out;
}

// Variables given as "name=value;name=value" (a value may be empty).
TTemplateParams MakeParams(std::string_view spec) {
  TTemplateParams params;
  while (!spec.empty()) {
    const size_t end = spec.find(';');
    const std::string_view pair = spec.substr(0, end);
    const size_t eq = pair.find('=');
    params.AddValue(pair.substr(0, eq), eq == std::string_view::npos ? "" : pair.substr(eq + 1));
    if (end == std::string_view::npos) break;
    spec.remove_prefix(end + 1);
  }
  return params;
}

TEST(TTemplateParamsTest, TagLanguageCases) {
  const std::string n58(58, 'n');
  const std::string x70(70, 'X');
  const std::string v58 = "v58=" + n58 + "hidden;" + n58 + "=found";
  static const std::string kIfElse = "<TMPL_IF NAME=v>T<TMPL_ELSE>F</TMPL_IF>";
  static const std::string kNested =
      "<TMPL_IF NAME=a>A1<TMPL_IF NAME=b>B<TMPL_ELSE>NB</TMPL_IF>A2<TMPL_ELSE>NA</TMPL_IF>";
  const struct {
    const char* what;
    std::string vars;
    std::string text;
    std::string expected;
  } kCases[] = {
      {"plain text", "", "no tags at all", "no tags at all"},
      {"empty template", "", "", ""},
      {"value", "name=World", "Hello <TMPL_VAR NAME=name>!", "Hello World!"},
      {"missing variable", "name=World", "x<TMPL_VAR NAME=nope>y", "xy"},
      {"look-up ignores case", "Name=World", "<TMPL_VAR NAME=NAME>", "World"},
      {"first of two wins", "a=1;A=2", "<TMPL_VAR NAME=a>", "1"},
      {"quoted name", "name=World", "<TMPL_VAR NAME=\"name\">", "World"},
      {"IF on 0", "v=0", kIfElse, "F"},
      {"IF on empty", "v=", kIfElse, "F"},
      {"IF on abc", "v=abc", kIfElse, "F"},
      {"IF on 0.9", "v=0.9", kIfElse, "F"},
      {"IF on 1", "v=1", kIfElse, "T"},
      {"IF on -3", "v=-3", kIfElse, "T"},
      {"IF on 12ab", "v=12ab", kIfElse, "T"},
      {"IF on leading blanks", "v=  +7", kIfElse, "T"},
      {"IF on 000", "v=000", kIfElse, "F"},
      {"IF on missing", "", kIfElse, "F"},
      {"false IF without ELSE", "v=0", "[<TMPL_IF NAME=v>T</TMPL_IF>]", "[]"},
      {"missing loop", "", "a<TMPL_LOOP NAME=nope>body</TMPL_LOOP>b", "ab"},
      {"plain value as loop", "v=1", "a<TMPL_LOOP NAME=v>body</TMPL_LOOP>b", "ab"},
      {"lower-case tag, quoted mixed-case name", "mixed=ok", "<tmpl_var name=\"MiXed\">", "ok"},
      {"lower-case IF and closing", "one=1", "<tmpl_if name=one>yes<tmpl_else>no</tmpl_if>", "yes"},
      {"mixed-case tag stays text", "x=1", "<Tmpl_Var NAME=x>", "<Tmpl_Var NAME=x>"},
      {"blanks inside a tag", "name=World", "<TMPL_VAR  NAME = name >", "World"},
      {"blanks in IF", "v=1", "<TMPL_IF NAME= v >T</TMPL_IF>", "T"},
      {"closing tag is taken as 10 characters", "v=1", "<TMPL_IF NAME=v>T</TMPL_IF >", "T>"},
      {"single-quoted name finds nothing", "name=World", "<TMPL_VAR NAME='name'>", ""},
      {"single-quoted name is the name", "'name'=q", "<TMPL_VAR NAME='name'>", "q"},
      {"nested IF: a true, b false", "a=1;b=0", kNested, "A1NBA2"},
      {"nested IF: a true, b true", "a=1;b=1", kNested, "A1BA2"},
      {"nested IF: a false", "a=0;b=0", kNested, "NA"},
      {"stray ELSE removed", "", "x<TMPL_ELSE>y", "xy"},
      {"unknown tag removed", "a=1", "x<TMPL_FOO NAME=a>y", "xy"},
      {"stray closing IF stays", "", "x</TMPL_IF>y", "x</TMPL_IF>y"},
      {"stray closing LOOP stays", "", "x</TMPL_LOOP>y", "x</TMPL_LOOP>y"},
      {"<TMPL_ without > consumes the rest", "", "before<TMPL_ rest of it", "before"},
      {"unterminated VAR still resolves", "name=World", "before<TMPL_VAR NAME=name", "beforeWorld"},
      {"tag at the very end", "name=World", "x<TMPL_VAR NAME=name>", "xWorld"},
      {"overlong tag name", "", "<TMPL_" + x70 + ">after", std::string(13, 'X') + ">after"},
      {"attributes cut at 63", v58, "<TMPL_VAR NAME=" + n58 + "zz>", "foundnzz>"},
      {"unclosed IF keeps text before", "one=1", "before<TMPL_IF NAME=one>never closed", "before"},
      {"unclosed LOOP keeps text before", "", "before<TMPL_LOOP NAME=l>x", "before"},
      {"ELSE just before the closing", "v=0", "<TMPL_IF NAME=v>T<TMPL_ELSE</TMPL_IF>z", "z"},
      {"values inserted as stored", "html=<b>&'\"", "<TMPL_VAR NAME=html>",
       "&lt;b&gt;&amp;&#39;&quot;"},
      {"text stops at a zero byte", "", std::string("ab\0cd", 5), "ab"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const TTemplateParams params = MakeParams(c.vars);
    EXPECT_EQ(Render(params, c.text), c.expected);
  }
}

TEST(TTemplateParamsTest, ProcessAppendsToTString) {
  TTemplateParams params;
  params.AddValue("n", 42);
  TString out("page: ");
  EXPECT_TRUE(params.Process("<TMPL_VAR NAME=n>", nullptr, "ENG", out));
  EXPECT_EQ(out.View(), "page: 42");
}

class TTemplateLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_params.AddValue("name", "World");
    m_params.AddValue("flag", 1);
    TTemplateVariable* rows = m_params.AddLoop("lRows");
    for (int i = 1; i <= 3; ++i) {
      TTemplateLoopRow* row = rows->AddRow();
      row->AddValue("x", i);
      row->AddValue("odd", i % 2);
      TTemplateVariable* inner = row->AddLoop("lInner");
      for (int j = 0; j < i; ++j) inner->AddRow()->AddValue("y", j);
    }
    m_params.AddLoop("lEmpty");
  }

  TTemplateParams m_params;
};

TEST_F(TTemplateLoopTest, LoopCases) {
  const struct {
    const char* what;
    const char* text;
    const char* expected;
  } kCases[] = {
      {"one output per row", "<TMPL_LOOP NAME=lRows>[<TMPL_VAR NAME=x>]</TMPL_LOOP>", "[1][2][3]"},
      {"page variables invisible in the body",
       "<TMPL_LOOP NAME=lRows><TMPL_VAR NAME=x><TMPL_VAR NAME=name>,</TMPL_LOOP><TMPL_VAR "
       "NAME=name>",
       "1,2,3,World"},
      {"IF in the body looks in the row",
       "<TMPL_LOOP NAME=lRows><TMPL_IF NAME=odd>o<TMPL_ELSE>e</TMPL_IF><TMPL_IF "
       "NAME=flag>!</TMPL_IF></TMPL_LOOP>",
       "oeo"},
      {"nested loops take the inner loop from the row",
       "<TMPL_LOOP NAME=lRows><TMPL_VAR NAME=x>:<TMPL_LOOP NAME=lInner><TMPL_VAR "
       "NAME=y></TMPL_LOOP>;</TMPL_LOOP>",
       "1:0;2:01;3:012;"},
      {"inner loop is not visible at page level", "<TMPL_LOOP NAME=lInner>z</TMPL_LOOP>.", "."},
      {"empty loop", "a<TMPL_LOOP NAME=lEmpty>body</TMPL_LOOP>b", "ab"},
      {"body that is a single tag", "<TMPL_LOOP NAME=lRows><TMPL_VAR NAME=x></TMPL_LOOP>", "123"},
      {"lower-case loop", "<tmpl_loop name=lrows><tmpl_var name=x></tmpl_loop>", "123"},
      {"unclosed block inside a body",
       "<TMPL_LOOP NAME=lRows>[<TMPL_VAR NAME=x><TMPL_IF NAME=odd>open</TMPL_LOOP>end",
       "[1[2[3end"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Render(m_params, c.text), c.expected);
  }
}

// The same page with its rows made while it renders: the outer rows filled into the scratch
// row, the inner ones returned from rows the source keeps.
TEST_F(TTemplateLoopTest, RowsMadeWhileRenderingRenderAsAddedRows) {
  std::vector<TTemplateLoopRow> shared(3);
  for (int j = 0; j < 3; ++j) shared[static_cast<size_t>(j)].AddValue("y", j);
  int made = 0;
  auto page = std::make_unique<TTemplateParams>();
  page->AddValue("name", "World");
  page->AddLoop("lRows")->SetRowSource(
      3, [&](int index, TTemplateLoopRow& row) -> const TTemplateLoopRow& {
        ++made;
        const int i = index + 1;
        row.AddValue("x", i);
        row.AddValue("odd", i % 2);
        row.AddLoop("lInner")->SetRowSource(
            i, [&shared](int j, TTemplateLoopRow&) -> const TTemplateLoopRow& {
              return shared[static_cast<size_t>(j)];
            });
        return row;
      });
  page->AddLoop("lEmpty")->SetRowSource(
      0, [](int, TTemplateLoopRow& row) -> const TTemplateLoopRow& { return row; });
  const struct {
    const char* text;
    int rowsMade;  // each row once for every loop tag that shows it; none kept
  } kCases[] = {
      {"<TMPL_LOOP NAME=lRows>[<TMPL_VAR NAME=x>]</TMPL_LOOP>", 3},
      {"<TMPL_LOOP NAME=lRows><TMPL_IF NAME=odd>o<TMPL_ELSE>e</TMPL_IF><TMPL_VAR "
       "NAME=name></TMPL_LOOP>",
       3},
      {"<TMPL_LOOP NAME=lRows><TMPL_VAR NAME=x>:<TMPL_LOOP NAME=lInner><TMPL_VAR "
       "NAME=y></TMPL_LOOP>;</TMPL_LOOP><TMPL_LOOP NAME=lRows>again</TMPL_LOOP>",
       6},
      {"a<TMPL_LOOP NAME=lEmpty>body</TMPL_LOOP>b", 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    made = 0;
    EXPECT_EQ(Render(*page, c.text), Render(m_params, c.text));
    EXPECT_EQ(made, c.rowsMade);
  }
  // A copy holds the rows themselves: it renders after the source and its data are gone.
  const TTemplateParams copy(*page);
  page.reset();
  shared.clear();
  EXPECT_EQ(copy.Find("lRows")->GetRowCount(), 3);
  EXPECT_FALSE(copy.Find("lRows")->HasRowSource());
  EXPECT_EQ(Render(copy, kCases[2].text), Render(m_params, kCases[2].text));
}

// The scratch row keeps its variables from one row to the next and writes the next row's
// values into them: rows of changing shapes (fewer variables than the row before, a loop
// where a value was, a number where a text was, names repeated or differing in case) render
// as the same rows added to the loop, and nothing of an earlier row shows through.
TEST(TTemplateParamsTest, ScratchRowsOfChangingShapesRenderAsAddedRows) {
  const auto fill = [](int i, TTemplateLoopRow& row) {
    switch (i % 6) {
      case 0:
        row.AddValue("a", "<first & 'x'>");
        row.AddValue("B", 7);
        row.AddValue("c", "tail");
        row.AddLoop("lIn")->AddRow()->AddValue("w", "deep");
        break;
      case 1:
        row.AddValue("b", "only");
        break;
      case 2:
        row.AddLoop("a")->AddRow()->AddValue("w", "as loop");
        row.AddValue("b", "");
        row.AddValue("b", "second b");
        break;
      case 3:
        row.AddValue("A", -12);
        row.AddValue("a", "hidden");
        row.Add(TTemplateVariable::FromMarkup("c", "<b>markup</b>"));
        break;
      case 4:
        break;
      default:
        row.AddValue("c", std::string(300, 'z'));
        row.AddValue("lIn", "0");
        break;
    }
  };
  TTemplateParams added;
  TTemplateVariable* loop = added.AddLoop("lRows");
  for (int i = 0; i < 24; ++i) fill(i, *loop->AddRow());
  TTemplateParams made;
  made.AddLoop("lRows")->SetRowSource(
      24, [&fill](int i, TTemplateLoopRow& row) -> const TTemplateLoopRow& {
        fill(i, row);
        return row;
      });
  const std::string text =
      "<TMPL_LOOP NAME=lRows>[<TMPL_VAR NAME=a>|<TMPL_VAR NAME=b>|<TMPL_VAR NAME=c>|"
      "<TMPL_IF NAME=b>b<TMPL_ELSE>-</TMPL_IF><TMPL_IF NAME=a>a</TMPL_IF>"
      "<TMPL_LOOP NAME=lIn>(<TMPL_VAR NAME=w>)</TMPL_LOOP><TMPL_LOOP NAME=a>{<TMPL_VAR "
      "NAME=w>}</TMPL_LOOP>]</TMPL_LOOP>";
  const std::string page = Render(added, text);
  EXPECT_EQ(page.substr(0, 79),
            "[&lt;first &amp; &#39;x&#39;&gt;|7|tail|b(deep)][|only||-][|||-{as loop}][-12||");
  EXPECT_EQ(Render(made, text), page);
}

// The engine keeps each tag's last look-up while a loop's rows bear the same names in the same
// places: runs of rows of one shape, then a row whose names swap places, one that lacks its
// last value, one that differs in case only, one that repeats a name (the first counts), an
// empty one, and the first shape again, all render as the same rows added to the loop.
TEST(TTemplateParamsTest, ScratchRowsThatChangeShapeAfterARunRenderAsAddedRows) {
  const auto fill = [](int i, TTemplateLoopRow& row) {
    const std::string n = std::to_string(i);
    switch (i) {
      case 3:  // the last value missing
        row.AddValue("a", "a" + n);
        row.AddValue("b", "b" + n);
        break;
      case 5:
      case 6:  // the first two swap places
        row.AddValue("b", "b" + n);
        row.AddValue("a", "a" + n);
        row.AddValue("c", "c" + n);
        break;
      case 7:  // a name that differs in case only
        row.AddValue("a", "a" + n);
        row.AddValue("B", "B" + n);
        row.AddValue("c", "c" + n);
        break;
      case 8:  // a name twice: the first one is found
        row.AddValue("a", "a" + n);
        row.AddValue("b", "b" + n);
        row.AddValue("c", "c" + n);
        row.AddValue("a", "second");
        break;
      case 9:  // the repeated name first now
        row.AddValue("c", "first c" + n);
        row.AddValue("a", "a" + n);
        row.AddValue("b", "b" + n);
        row.AddValue("c", "c" + n);
        break;
      case 10:
        break;
      case 11:  // a flag that only this row has, where "c" was
        row.AddValue("a", "a" + n);
        row.AddValue("b", "b" + n);
        row.AddValue("flag", 1);
        break;
      default:
        row.AddValue("a", "a" + n);
        row.AddValue("b", "b" + n);
        row.AddValue("c", "c" + n);
        break;
    }
  };
  constexpr int kRows = 14;
  TTemplateParams added;
  TTemplateVariable* loop = added.AddLoop("lRows");
  for (int i = 0; i < kRows; ++i) fill(i, *loop->AddRow());
  TTemplateParams made;
  made.AddLoop("lRows")->SetRowSource(
      kRows, [&fill](int i, TTemplateLoopRow& row) -> const TTemplateLoopRow& {
        fill(i, row);
        return row;
      });
  const std::string text =
      "<TMPL_LOOP NAME=lRows>[<TMPL_VAR NAME=a>|<TMPL_VAR NAME=b>|<TMPL_VAR NAME=c>"
      "<TMPL_IF NAME=flag>!</TMPL_IF>]</TMPL_LOOP>";
  const std::string page = Render(added, text);
  EXPECT_EQ(page,
            "[a0|b0|c0][a1|b1|c1][a2|b2|c2][a3|b3|][a4|b4|c4][a5|b5|c5][a6|b6|c6][a7|B7|c7]"
            "[a8|b8|c8][a9|b9|first c9][||][a11|b11|!][a12|b12|c12][a13|b13|c13]");
  EXPECT_EQ(Render(made, text), page);
}

// A loop of many rows writes what each row writes alone, whatever its body holds: the engine
// makes a body of texts, values and IF blocks into steps once per loop (not for one row), and
// falls back to the scan for the rest. Bodies well and badly formed, rows made and added.
TEST(TTemplateParamsTest, LoopsOfManyRowsWriteWhatEachRowWritesAlone) {
  std::string deep;
  for (int i = 0; i < 70; ++i) deep += "<TMPL_IF NAME=a>(";
  deep += "core";
  for (int i = 0; i < 70; ++i) deep += ")</TMPL_IF>";
  const std::string bodies[] = {
      "[<TMPL_VAR NAME=a>|<TMPL_IF NAME=b>b=<TMPL_VAR NAME=b><TMPL_ELSE>no b</TMPL_IF>]",
      "<TMPL_IF NAME=a><TMPL_IF NAME=b>ab<TMPL_ELSE>a!b</TMPL_IF><TMPL_ELSE>!a</TMPL_IF>.",
      "<TMPL_IF NAME=a>x<TMPL_ELSE>y",
      "<TMPL_IF NAME=a>x<TMPL_ELSE attr>y</TMPL_IF >z<TMPL_VAR NAME=c>",
      "<TMPL_IF NAME=a>x<TMPL_ELSE></TMPL_IF><TMPL_IF NAME=b></TMPL_IF>-",
      "<TMPL_ELSE>stray</TMPL_IF>after<TMPL_VAR NAME=a>",
      "q<TMPL_BOGUS NAME=a>q<TMPL_VAR NAME=\"b\">q<TMPL_VAR NAME=a",
      "<tmpl_if name=a>lo <tmpl_var name=c></tmpl_if><TMPL_VAR name=b>",
      "<TMPL_VAR NAME=" + std::string(70, 'n') + ">" + "<TMPL_IF NAME=a>ok</TMPL_IF>",
      "<TMPL_LOOP NAME=lIn>(<TMPL_VAR NAME=w>)</TMPL_LOOP><TMPL_VAR NAME=a>",
      "<TMPL_INCLUDE NAME=inc.xsi>/<TMPL_VAR NAME=a>",
      "<TMPL_IF NAME=b><TMPL_LOOP NAME=lIn>[<TMPL_VAR NAME=w>]</TMPL_LOOP></TMPL_IF>",
      "<TMPL_IF NAME=c>c set</TMPL_IF><TMPL_IF NAME=a><TMPL_ELSE><TMPL_VAR NAME=c></TMPL_IF>",
      deep,
  };
  TMemoryTemplateSource store;
  store.Add("ENG", "inc.xsi", "{<TMPL_VAR NAME=top><TMPL_IF NAME=a>a</TMPL_IF>}");
  const auto fill = [](int i, TTemplateLoopRow& row) {
    switch (i % 4) {
      case 0:
        row.AddValue("a", 1);
        row.AddValue("b", "<b>");
        row.AddValue("c", "0");
        break;
      case 1:
        row.AddValue("a", 0);
        row.AddValue("c", "x & y");
        row.AddLoop("lIn")->AddRow()->AddValue("w", "in");
        break;
      case 2:
        row.AddValue("b", 7);
        row.AddValue("a", "12ab");
        row.AddValue(std::string(70, 'n'), "long");
        break;
      default:
        break;
    }
  };
  constexpr int kRows = 9;
  for (const std::string& body : bodies) {
    SCOPED_TRACE(body.substr(0, 60));
    const std::string text = "<TMPL_VAR NAME=top><TMPL_LOOP NAME=lRows>" + body +
                             "</TMPL_LOOP>end";
    std::string alone = "T";
    for (int i = 0; i < kRows; ++i) {
      TTemplateParams one;
      one.AddValue("top", "T");
      fill(i, *one.AddLoop("lRows")->AddRow());
      const std::string page = Render(one, text, &store);
      ASSERT_GE(page.size(), 4u);
      alone += page.substr(1, page.size() - 4);
    }
    alone += "end";
    TTemplateParams added;
    added.AddValue("top", "T");
    TTemplateVariable* loop = added.AddLoop("lRows");
    for (int i = 0; i < kRows; ++i) fill(i, *loop->AddRow());
    EXPECT_EQ(Render(added, text, &store), alone);
    TTemplateParams made;
    made.AddValue("top", "T");
    made.AddLoop("lRows")->SetRowSource(
        kRows, [&fill](int i, TTemplateLoopRow& row) -> const TTemplateLoopRow& {
          fill(i, row);
          return row;
        });
    EXPECT_EQ(Render(made, text, &store), alone);
  }
}

// Rows the source keeps are few and met often (the NOC view's cells): each renders as the same
// row added to the loop, also among scratch rows and with loops of its own.
TEST(TTemplateParamsTest, KeptRowsRenderAsAddedRows) {
  std::vector<TTemplateLoopRow> kept(2);
  kept[0].AddValue("v", "<a>");
  kept[0].AddValue("on", 1);
  kept[1].AddValue("v", "b");
  kept[1].AddLoop("lIn")->AddRow()->AddValue("w", "in");
  TTemplateParams made;
  TTemplateParams added;
  TTemplateVariable* loop = added.AddLoop("lRows");
  for (int i = 0; i < 500; ++i) {
    if (i % 5 == 4) {
      loop->AddRow()->AddValue("v", i);
    } else {
      loop->AddRow()->Append(kept[static_cast<size_t>(i % 2)]);
    }
  }
  made.AddLoop("lRows")->SetRowSource(
      500, [&kept](int i, TTemplateLoopRow& row) -> const TTemplateLoopRow& {
        if (i % 5 != 4) return kept[static_cast<size_t>(i % 2)];
        row.AddValue("v", i);
        return row;
      });
  const std::string text =
      "<TMPL_LOOP NAME=lRows>[<TMPL_VAR NAME=v><TMPL_IF NAME=on>!</TMPL_IF><TMPL_LOOP "
      "NAME=lIn><TMPL_VAR NAME=w></TMPL_LOOP>]</TMPL_LOOP>";
  const std::string page = Render(added, text);
  EXPECT_EQ(page.substr(0, 34), "[&lt;a&gt;!][bin][&lt;a&gt;!][bin]");
  EXPECT_EQ(Render(made, text), page);
}

// A page handed on in parts as the buffer fills is the page rendered whole, whatever the
// buffer's size; a reader that goes away ends the render at the next row.
TEST_F(TTemplateLoopTest, OutputInPartsIsThePage) {
  const std::string text =
      "<h1><TMPL_VAR NAME=name></h1><TMPL_LOOP NAME=lRows><TMPL_VAR NAME=x>:<TMPL_LOOP "
      "NAME=lInner><TMPL_VAR NAME=y></TMPL_LOOP>;</TMPL_LOOP>end";
  const std::string whole = Render(m_params, text);
  for (size_t buffer : {size_t{1}, size_t{3}, size_t{7}, whole.size(), whole.size() + 1}) {
    SCOPED_TRACE(buffer);
    std::string sent;
    size_t parts = 0;
    TTemplateOutput out(buffer, [&](std::string_view part) {
      EXPECT_GE(part.size(), buffer);  // only full buffers leave before the end
      sent.append(part);
      ++parts;
      return true;
    });
    EXPECT_TRUE(m_params.Process(text, nullptr, "ENG", out));
    EXPECT_EQ(out.GetFlushCount(), parts);
    EXPECT_EQ(sent + std::string(out.Buffer()), whole);
    EXPECT_EQ(parts == 0, buffer > whole.size());
  }

  int made = 0;
  TTemplateParams page;
  page.AddLoop("lRows")->SetRowSource(
      1000, [&made](int index, TTemplateLoopRow& row) -> const TTemplateLoopRow& {
        ++made;
        row.AddValue("x", index);
        return row;
      });
  int handed = 0;
  TTemplateOutput gone(16, [&handed](std::string_view) { return ++handed < 2; });
  page.Process("<TMPL_LOOP NAME=lRows>row <TMPL_VAR NAME=x>.</TMPL_LOOP>", nullptr, "ENG", gone);
  EXPECT_TRUE(gone.IsStopped());
  EXPECT_EQ(handed, 2);
  EXPECT_LT(made, 10);
  EXPECT_TRUE(gone.Buffer().empty());
}

TEST_F(TTemplateLoopTest, IncludesSeeThePageListEvenInsideALoop) {
  TMemoryTemplateSource store;
  store.Add("ENG", "row.xsi", "(<TMPL_VAR NAME=name><TMPL_VAR NAME=x>)");
  EXPECT_EQ(
      Render(m_params, "<TMPL_LOOP NAME=lRows><TMPL_INCLUDE NAME=row.xsi></TMPL_LOOP>", &store),
      "(World)(World)(World)");
}

class TTemplateIncludeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_params.AddValue("title", "Objects");
    m_store.Add("ENG", "header.xsi",
                "<h1><TMPL_VAR NAME=title></h1><TMPL_INCLUDE NAME=\"logo.xsi\">");
    m_store.Add("ENG", "logo.xsi", "<img alt=logo>");
    m_store.Add("ENG", "self.xsi", "x<TMPL_INCLUDE NAME=self.xsi>");
    m_store.Add("ENG", "ping.xsi", "p<TMPL_INCLUDE NAME=pong.xsi>");
    m_store.Add("ENG", "pong.xsi", "q<TMPL_INCLUDE NAME=ping.xsi>");
    m_store.Add("ENG", "twice.xsi", "<TMPL_INCLUDE NAME=twice.xsi><TMPL_INCLUDE NAME=twice.xsi>.");
    m_store.Add("DEU", "only-deu.xsi", "deu");
  }

  TTemplateParams m_params;
  TMemoryTemplateSource m_store;
};

TEST_F(TTemplateIncludeTest, IncludeCases) {
  const struct {
    const char* what;
    std::string text;
    std::string expected;
  } kCases[] = {
      {"include with a nested include", "[<TMPL_INCLUDE NAME=header.xsi>]",
       "[<h1>Objects</h1><img alt=logo>]"},
      {"lower-case include, name upper-cased", "<tmpl_include name=\"Logo.xsi\">",
       "<img alt=logo>"},
      {"missing include inserts nothing", "a<TMPL_INCLUDE NAME=nothere.xsi>b", "ab"},
      {"include without a name", "a<TMPL_INCLUDE>b", "ab"},
      {"other language not seen", "a<TMPL_INCLUDE NAME=only-deu.xsi>b", "ab"},
      {"self-include stops at the depth limit", "<TMPL_INCLUDE NAME=self.xsi>",
       std::string(TTemplateParams::kMaxIncludeDepth, 'x')},
      {"include cycle stops at the depth limit", "<TMPL_INCLUDE NAME=ping.xsi>",
       "pqpqpqpqpqpqpqpq"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Render(m_params, c.text, &m_store), c.expected);
  }
}

TEST_F(TTemplateIncludeTest, IncludeFanOutIsBounded) {
  // Each level includes itself twice: without a total bound this is 2^16 renders.
  const std::string out = Render(m_params, "<TMPL_INCLUDE NAME=twice.xsi>", &m_store);
  EXPECT_LE(m_store.GetLookupCount(), TTemplateParams::kMaxIncludes);
  EXPECT_LE(out.size(), static_cast<size_t>(TTemplateParams::kMaxIncludes));
}

// Garbage must end cleanly (and quickly) under the sanitizers.
TEST(TTemplateParamsTest, GarbageTemplatesEndCleanly) {
  TTemplateParams params;
  params.AddValue("a", 1);
  params.AddValue("b", 0);
  TTemplateVariable* loop = params.AddLoop("l");
  loop->AddRow()->AddValue("a", 1);
  loop->AddRow()->AddValue("a", 0);
  TMemoryTemplateSource store;
  store.Add("ENG", "A", "<TMPL_IF NAME=a><TMPL_INCLUDE NAME=a></TMPL_IF><TMPL_INCLUDE NAME=a>");

  std::string soup;
  const char* kPieces[] = {"<TMPL_IF NAME=a>",
                           "<TMPL_ELSE>",
                           "</TMPL_IF>",
                           "<TMPL_LOOP NAME=l>",
                           "</TMPL_LOOP>",
                           "<TMPL_VAR NAME=a>",
                           "<tmpl_if name=b>",
                           "<TMPL_",
                           "<TMPL_INCLUDE NAME=a>",
                           ">",
                           "<",
                           "x",
                           " ",
                           "\"",
                           "</tmpl"};
  unsigned seed = 12345;
  while (soup.size() < (5u << 20)) {
    seed = seed * 1103515245u + 12345u;
    soup += kPieces[(seed >> 16) % (sizeof(kPieces) / sizeof(kPieces[0]))];
  }
  std::string unclosed;
  for (int i = 0; i < 100000; ++i) unclosed += (i % 2) ? "<TMPL_IF NAME=a>" : "<TMPL_LOOP NAME=l>";
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "<TMPL_IF NAME=a>[";
  for (int i = 0; i < 100000; ++i) deep += "]</TMPL_IF>";
  std::string deepElse;
  for (int i = 0; i < 100000; ++i) deepElse += "<TMPL_IF NAME=b><TMPL_ELSE>";
  for (int i = 0; i < 100000; ++i) deepElse += "</TMPL_IF>";

  const struct {
    const char* what;
    const std::string& text;
  } kCases[] = {
      {"5 MB of tag soup", soup},
      {"unclosed blocks", unclosed},
      {"deeply nested IF", deep},
      {"deeply nested ELSE", deepElse},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const auto start = std::chrono::steady_clock::now();
    std::string out;
    EXPECT_TRUE(params.Process(c.text, &store, "ENG", out));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
  }
}

TEST(TTemplateParamsTest, NestingBeyondTheLimitRendersNothing) {
  TTemplateParams params;
  params.AddValue("a", 1);
  std::string text;
  const int levels = TTemplateParams::kMaxBlockDepth + 5;
  for (int i = 0; i < levels; ++i) text += "<TMPL_IF NAME=a>[";
  for (int i = 0; i < levels; ++i) text += "]</TMPL_IF>";
  const std::string out = Render(params, text);
  const std::string inner(TTemplateParams::kMaxBlockDepth, '[');
  EXPECT_EQ(out, inner + std::string(TTemplateParams::kMaxBlockDepth, ']'));
}

}  // namespace
}  // namespace ov
