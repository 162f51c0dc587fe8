#include "foundation/TString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace ov {
namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

TEST(TStringTest, DefaultIsEmptyWithZeroByte) {
  TString s;
  EXPECT_EQ(s.GetLength(), 0);
  const char* p = s;
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[0], '\0');
}

TEST(TStringTest, ShorterAssignmentReusesBuffer) {
  TString s("a fairly long text to start from");
  const char* before = s;
  s = "short";
  EXPECT_EQ(s.GetLength(), 5);
  EXPECT_EQ(static_cast<const char*>(s), before);
  EXPECT_STREQ(s, "short");
}

TEST(TStringTest, AssignFromOwnBufferAndSelf) {
  TString s("abc");
  s = static_cast<const char*>(s);
  EXPECT_EQ(s, "abc");
  const TString& self = s;  // s = s written out draws clang's self-assignment warning
  s = self;
  EXPECT_EQ(s, "abc");
  s = static_cast<const char*>(s) + 1;  // a tail of its own text
  EXPECT_EQ(s, "bc");
}

TEST(TStringTest, SetLengthCutsAndPads) {
  TString s("abcdef");
  s.SetLength(3);
  EXPECT_EQ(s, "abc");
  s.SetLength(5);
  EXPECT_EQ(s.GetLength(), 5);
  EXPECT_EQ(s[3], '\0');
  s[3] = 'x';
  EXPECT_EQ(s[3], 'x');
  // A copy measures the text again up to its first zero.
  s.SetLength(8);
  s[4] = '\0';
  TString copy(s);
  EXPECT_EQ(copy.GetLength(), 4);
  EXPECT_EQ(copy, "abcx");
}

TEST(TStringTest, FormatCases) {
  std::string wide(9999, ' ');
  wide += '1';
  static const struct {
    const char* name;
    TString (*make)();
    std::string expected;
  } kCases[] = {
      {"int and string", [] { return TString::Formatted("%d-%s", 5, "x"); }, "5-x"},
      {"percent", [] { return TString::Formatted("%%"); }, "%"},
      {"star width", [] { return TString::Formatted("%*d", 4, 7); }, "   7"},
      {"star zero", [] { return TString::Formatted("%*d", 0, 7); }, "7"},
      {"negative star", [] { return TString::Formatted("%*d|", -3, 7); }, "7  |"},
      {"precision", [] { return TString::Formatted("%.2f", 3.14159); }, "3.14"},
      {"64-bit", [] { return TString::Formatted("%lld", 1LL << 40); }, "1099511627776"},
      {"size_t", [] { return TString::Formatted("%zu", static_cast<size_t>(42)); }, "42"},
      {"char", [] { return TString::Formatted("[%c]", 'q'); }, "[q]"},
      {"hex", [] { return TString::Formatted("%08X", 0xBEEFu); }, "0000BEEF"},
      {"empty", [] { return TString::Formatted("%s", ""); }, ""},
      {"width 10000", [] { return TString::Formatted("%10000d", 1); }, wide},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TString s = c.make();
    EXPECT_EQ(s.Str(), c.expected);
    EXPECT_EQ(s.GetLength(), static_cast<int>(c.expected.size()));
  }
}

TEST(TStringTest, FormatLongStringArgument) {
  std::string big(100000, 'z');
  TString s;
  s.Format("<%s>", big.c_str());
  EXPECT_EQ(s.GetLength(), 100002);
}

TEST(TStringTest, FormatFromItself) {
  TString s("abc");
  s.Format("%s+%s", static_cast<const char*>(s), static_cast<const char*>(s));
  EXPECT_EQ(s, "abc+abc");
}

TEST(TStringTest, FormatMisuseTexts) {
  TString s;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
#pragma GCC diagnostic ignored "-Wformat-extra-args"
  CaptureStdout();
  s.Format("a%");
  EXPECT_EQ(GetCapturedStdout(), "Unknown type % in TString::Format constructor");
  CaptureStdout();
  s.Format("%y");
  EXPECT_EQ(GetCapturedStdout(), "Unknown type y in TString::Format constructor");
  CaptureStdout();
  // Read at run time, so an optimizing compiler does not see the null and warn of it.
  const char* volatile null = nullptr;
  s.Format("[%s]", null);
#pragma GCC diagnostic pop
  EXPECT_EQ(GetCapturedStdout(), "Null pointer in TString::Format constructor");
}

TEST(TStringTest, ComparisonAndConcatenation) {
  TString a("abc");
  TString b("abd");
  EXPECT_TRUE(a == "abc");
  EXPECT_TRUE(a != b);
  EXPECT_FALSE(a == "ABC");
  EXPECT_TRUE("abc" == a);
  EXPECT_EQ(a + "x", "abcx");
  EXPECT_EQ(a + b, "abcabd");
  EXPECT_EQ("<" + a, "<abc");
  a += b;
  a += "!";
  EXPECT_EQ(a, "abcabd!");
  a += a;
  EXPECT_EQ(a, "abcabd!abcabd!");
  EXPECT_TRUE(TString("a") < TString("b"));
}

TEST(TStringTest, InPlaceChanges) {
  static const struct {
    const char* input;
    void (*change)(TString&);
    const char* expected;
  } kCases[] = {
      {"AbC1", [](TString& s) { s.MakeLower(); }, "abc1"},
      {"abc", [](TString& s) { s.Reverse(); }, "cba"},
      {"", [](TString& s) { s.Reverse(); }, ""},
      {"a.b.c", [](TString& s) { s.Replace('.', '/'); }, "a/b/c"},
      {"", [](TString& s) { s.Replace('.', '/'); }, ""},
      {" \tx \r\n", [](TString& s) { s.Trim(); }, "x"},
      {"   ", [](TString& s) { s.Trim(); }, ""},
      {" \tx ", [](TString& s) { s.TrimLeft(); }, "x "},
      {"\r\n\t ", [](TString& s) { s.TrimLeft(); }, ""},
      {" x \r\n", [](TString& s) { s.TrimRight(); }, " x"},
      {" \n", [](TString& s) { s.TrimRight(); }, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.input);
    TString s(c.input);
    c.change(s);
    EXPECT_EQ(s, c.expected);
  }
}

TEST(TStringTest, FindAndRFind) {
  static const struct {
    const char* text;
    const char* pattern;
    bool ignoreCase;
    int find;
    int rfind;
  } kCases[] = {
      {"xxabcxx", "ABC", true, 2, 6}, {"xxabcxx", "ABC", false, -1, -1},
      {"a/b/c", "/", false, 1, 5},    {"a/b/c", "#", false, -1, -1},
      {"abc", "", false, 0, 4},       {"", "a", false, -1, -1},
      {"abab", "ab", false, 0, 5},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.pattern);
    TString s(c.text);
    EXPECT_EQ(s.Find(c.pattern, c.ignoreCase), c.find);
    EXPECT_EQ(s.RFind(c.pattern, c.ignoreCase), c.rfind);
  }
  EXPECT_EQ(TString("abc").Find(nullptr), -1);
  EXPECT_EQ(TString("abc").RFind(nullptr), -1);
}

TEST(TStringTest, SubstringsAndMisuseTexts) {
  static const struct {
    const char* name;
    TString (*make)(const TString&);
    const char* expected;
    const char* printed;
  } kCases[] = {
      {"range", [](const TString& s) { return s.Range(1, 3); }, "bc", ""},
      {"range to", [](const TString& s) { return s.Range(2); }, "ab", ""},
      {"range 0 0", [](const TString& s) { return s.Range(0, 0); }, "",
       "TString::Range iStart && iEnd = 0"},
      {"range reversed", [](const TString& s) { return s.Range(3, 1); }, "",
       "TString::Range iEnd > iStart"},
      {"range too far", [](const TString& s) { return s.Range(20); }, "abcdef",
       "TString::Range iEnd larger than m_iLength"},
      {"left 2", [](const TString& s) { return s.Left(2); }, "ab", ""},
      {"left 0", [](const TString& s) { return s.Left(0); }, "abcdef", ""},
      {"left 99", [](const TString& s) { return s.Left(99); }, "abcdef", ""},
      {"right 2", [](const TString& s) { return s.Right(2); }, "ef", ""},
      {"right 0", [](const TString& s) { return s.Right(0); }, "abcdef", ""},
      {"right 6", [](const TString& s) { return s.Right(6); }, "abcdef", ""},
      {"right 99", [](const TString& s) { return s.Right(99); }, "abcdef",
       "TString::Right iCount larger than m_iLength"},
      {"mask", [](const TString& s) { return s.Mask(); }, "******", ""},
  };
  const TString s("abcdef");
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    CaptureStdout();
    TString result = c.make(s);
    EXPECT_EQ(GetCapturedStdout(), c.printed);
    EXPECT_EQ(result, c.expected);
  }
  EXPECT_EQ(s, "abcdef");
  EXPECT_EQ(TString("abc").Mask(), "***");
}

// The length is kept, and a zero byte written into the buffer still ends the text for every
// copy, move, comparison and append, as it did when each of them measured.
TEST(TStringTest, ZeroWrittenIntoTheBufferEndsTheText) {
  static const struct {
    const char* label;
    TString (*make)();
  } kCases[] = {
      {"written through operator[]",
       [] {
         TString s("abcdef");
         s[3] = '\0';
         return s;
       }},
      {"written through char*",
       [] {
         TString s("abcdef");
         static_cast<char*>(s)[3] = '\0';
         return s;
       }},
      {"grown by SetLength and filled",
       [] {
         TString s("ab");
         s.SetLength(6);
         s[2] = 'c';
         return s;
       }},
      {"built from bytes holding a zero", [] { return TString(std::string("abc\0ef", 6)); }},
      {"formatted with a zero character", [] { return TString::Formatted("abc%cef", 0); }},
      {"a zero replaced in", [] {
         TString s("abc-ef");
         s.Replace('-', '\0');
         return s;
       }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    TString source = c.make();
    const TString copy(source);
    EXPECT_EQ(copy.GetLength(), 3);
    EXPECT_TRUE(copy == TString("abc"));
    EXPECT_TRUE(source == copy);
    EXPECT_FALSE(source < copy || copy < source);
    EXPECT_EQ(std::hash<TString>()(source), std::hash<TString>()(copy));
    TString assigned;
    assigned = source;
    EXPECT_EQ(assigned.GetLength(), 3);
    TString appended = source;
    appended += "x";
    EXPECT_EQ(appended, "abcx");
    TString appendedTo = source;
    appendedTo = c.make();  // moved in: measured as well
    EXPECT_EQ(appendedTo.GetLength(), 3);
    TString made = c.make();
    TString moved(std::move(made));
    EXPECT_EQ(moved.GetLength(), 3);
    source += source;
    EXPECT_EQ(source, "abcabc");
    EXPECT_EQ(source.GetLength(), 6);
  }
}

TEST(TStringTest, DecimalPrintsLikeFormat) {
  static const long long kCases[] = {0, 7, -1, 42, 2147483647, -2147483648LL, 4294967295LL};
  for (const long long value : kCases) {
    SCOPED_TRACE(value);
    EXPECT_EQ(TString::Decimal(value), TString::Formatted("%lld", value));
  }
}

TEST(TStringTest, IsNumeric) {
  static const struct {
    const char* text;
    bool numeric;
  } kCases[] = {{"", true}, {"0123", true}, {"12a", false}, {"-1", false}, {" 1", false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TString(c.text).IsNumeric(), c.numeric);
  }
}

TEST(TStringTest, MakeTokenList) {
  static const struct {
    const char* text;
    const char* delimiters;
    std::vector<std::string> tokens;
  } kCases[] = {
      {"  a,,b ,c ", ",", {"a", "b ", "c"}},
      {"one two\tthree", " \t", {"one", "two", "three"}},
      {",,,", ",", {}},
      {"", ",", {}},
      {"abc", "", {"abc"}},
      {" x ", ",", {"x"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    TPtrArray<TString> list;
    list.Add(TString("kept"));
    TString(c.text).MakeTokenList(&list, c.delimiters);
    ASSERT_EQ(list.GetCount(), static_cast<int>(c.tokens.size()) + 1);
    EXPECT_EQ(list.GetAt(0), "kept");
    for (size_t i = 0; i < c.tokens.size(); ++i) {
      EXPECT_EQ(list.GetAt(static_cast<int>(i) + 1).Str(), c.tokens[i]);
    }
    TPtrArray<TString> list2;
    TString::MakeTokenList(&list2, c.text, c.delimiters);
    EXPECT_EQ(list2.GetCount(), static_cast<int>(c.tokens.size()));
  }
}

TEST(TStringTest, MakeTokenListMisuse) {
  TPtrArray<TString> list;
  CaptureStdout();
  TString("a b").MakeTokenList(nullptr, " ");
  EXPECT_EQ(GetCapturedStdout(), "TString::MakeTokenList pList == NULL");
  CaptureStdout();
  TString("a b").MakeTokenList(&list, nullptr);
  EXPECT_EQ(GetCapturedStdout(), "TString::MakeTokenList pDelimiter == NULL");
  CaptureStdout();
  TString::MakeTokenList(&list, nullptr, " ");
  EXPECT_EQ(GetCapturedStdout(), "TString::MakeTokenList pString == NULL");
  EXPECT_EQ(list.GetCount(), 0);
}

TEST(TStringTest, TakeLineAndToken) {
  static const struct {
    const char* text;
    const char* delimiter;  // null: TakeLine
    const char* taken;
    const char* rest;
  } kCases[] = {
      {"ab\ncd", nullptr, "ab", "cd"}, {"\ncd", nullptr, "", "cd"},
      {"abc", nullptr, "", "abc"},     {"ab\r\ncd\n", nullptr, "ab\r", "cd\n"},
      {"", nullptr, "", ""},           {"USER admin", " ", "USER", "admin"},
      {"USER", " ", "", "USER"},       {"a::b", "::", "a", ":b"},
      {"abc", "", "", "abc"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    TString s(c.text);
    TString taken = c.delimiter == nullptr ? s.TakeLine() : s.TakeToken(c.delimiter);
    EXPECT_EQ(taken, c.taken);
    EXPECT_EQ(s, c.rest);
    EXPECT_EQ(s.GetLength(), static_cast<int>(std::strlen(c.rest)));
  }
}

}  // namespace
}  // namespace ov
