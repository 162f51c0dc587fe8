#include "agents/TValueComparison.h"

#include <gtest/gtest.h>

#include <string>

#include "core/TPropertyPageList.h"
#include "foundation/TDataFile.h"
#include "foundation/TPropertyRecord.h"
#include "testing/TAgentTestBase.h"
#include "testing/TestDataFile.h"

namespace ov {
namespace {

class TValueComparisonTest : public TAgentTestBase {
 protected:
  TValueComparisonTest() { m_agent.SetContext(&m_context); }

  static TValueComparison Make(const char* compareValue, int type, int operation) {
    TValueComparison comparison;
    comparison.SetCompareValue(compareValue);
    comparison.SetValueType(static_cast<uint16_t>(type));
    comparison.SetOperation(static_cast<uint16_t>(operation));
    return comparison;
  }

  TTavrixPlugin m_agent;
};

constexpr int kInt = TValueComparison::kInteger;
constexpr int kFloat = TValueComparison::kFloatingPoint;
constexpr int kStr = TValueComparison::kString;

TEST_F(TValueComparisonTest, NumbersUnderEachOperation) {
  static const struct {
    int type;
    int operation;
    const char* returned;
    const char* compare;
    bool passes;
    const char* message;
  } kCases[] = {
      {kInt, 0, "5", "5", true, ""},
      {kInt, 0, "4", "5", false, "Returned result 4 is not equal to compare value 5"},
      {kInt, 1, "4", "5", true, ""},
      {kInt, 1, "5", "5", false, "Returned result 5 is equal to compare value 5"},
      {kInt, 2, "6", "5", true, ""},
      {kInt, 2, "5", "5", false,
       "Returned result 5 is less or equal to compare value 5"},
      {kInt, 3, "4", "5", true, ""},
      {kInt, 3, "5", "5", false,
       "Returned result 5 is greater or equal to compare value 5"},
      {kInt, 4, "5", "5", true, ""},
      {kInt, 4, "4", "5", false, "Returned result 4 is less than compare value 5"},
      {kInt, 5, "5", "5", true, ""},
      {kInt, 5, "6", "5", false,
       "Returned result 6 is greater than compare value 5"},
      // Signed 64-bit values: -1 is less than 5, and values past 32 bits keep their size.
      {kInt, 3, "-1", "5", true, ""},
      {kInt, 2, "4294967296", "4294967295", true, ""},
      {kInt, 0, "12abc", "12", true, ""},
      {kInt, 0, "abc", "0", true, ""},
      {kFloat, 0, "2.5", "2.50", true, ""},
      {kFloat, 0, "2.5", "2.25",
       false, "Returned result 2.5 is not equal to compare value 2.25"},
      {kFloat, 1, "1.5", "1.5", false,
       "Returned result 1.5 is equal to compare value 1.5"},
      {kFloat, 2, "1.25", "1.5", false,
       "Returned result 1.25 is less or equal to compare value 1.5"},
      {kFloat, 3, "1.75", "1.5", false,
       "Returned result 1.75 is greater or equal to compare value 1.5"},
      {kFloat, 4, "-0.5", "0", false,
       "Returned result -0.5 is less than compare value 0"},
      {kFloat, 5, "0.5", "0.25", false,
       "Returned result 0.5 is greater than compare value 0.25"},
      {kFloat, 4, "0.5", "0.25", true, ""},
      {kFloat, 0, "no number", "0", true, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.operation) + " " + c.returned);
    TValueComparison comparison = Make(c.compare, c.type, c.operation);
    EXPECT_EQ(comparison.Compare(c.returned), c.passes);
    EXPECT_EQ(comparison.GetMessage(), c.message);
    // The type given by the caller wins over the stored one.
    TValueComparison other = Make(c.compare, kStr, c.operation);
    EXPECT_EQ(other.Compare(c.returned, c.type), c.passes);
  }
}

TEST_F(TValueComparisonTest, StringsCompareExactlyUnderEqualAndNotEqualOnly) {
  static const struct {
    int operation;
    const char* returned;
    bool passes;
    const char* message;
  } kCases[] = {
      {0, "abc", true, "earlier"},
      {0, "ABC", false, "Returned string \"ABC\" is not identical to compare value \"abc\""},
      {1, "ABC", true, "earlier"},
      {1, "abc", false, "Returned string \"abc\" is equal to compare value \"abc\""},
      {2, "abd", false, "earlier"},
      {3, "abb", false, "earlier"},
      {4, "abc", false, "earlier"},
      {5, "abc", false, "earlier"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.operation) + " " + c.returned);
    TValueComparison comparison = Make("abc", kStr, c.operation);
    // Passing, or a comparison that cannot decide, leaves the message of the last failure.
    TValueComparison earlier = Make("x", kStr, 0);
    earlier.Compare("y");
    comparison.CopyFrom(earlier);
    comparison.SetCompareValue("abc");
    comparison.SetOperation(static_cast<uint16_t>(c.operation));
    const std::string before = comparison.GetMessage().Str();
    EXPECT_EQ(comparison.Compare(c.returned), c.passes);
    EXPECT_EQ(comparison.GetMessage().Str(), std::string(c.message) == "earlier" ? before : c.message);
  }
  TValueComparison unknown = Make("1", 7, 0);
  EXPECT_FALSE(unknown.Compare("1"));
  EXPECT_EQ(unknown.GetMessage(), "");
}

TEST_F(TValueComparisonTest, EmptyCompareValuePassesWhateverTheTypeAndOperation) {
  for (int type : {kInt, kFloat, kStr, 9}) {
    for (int operation = 0; operation <= 6; ++operation) {
      SCOPED_TRACE(std::to_string(type) + " " + std::to_string(operation));
      TValueComparison comparison = Make("", type, operation);
      EXPECT_TRUE(comparison.Compare("anything"));
      EXPECT_EQ(comparison.GetMessage(), "");
    }
  }
}

TEST_F(TValueComparisonTest, FormChecksAndStores) {
  static const struct {
    uint16_t flags;
    const char* value;
    const char* operation;
    const char* type;  // null: not posted
    bool ok;
    const char* error;   // language text number as text, or empty
    const char* stored;  // value after storing
    uint16_t storedOperation;
    uint16_t storedType;
  } kCases[] = {
      {0, " 42 ", "3", "2", true, "", "42", 3, 2},
      {0, "   ", "0", "3", true, "", "", 0, 3},
      {0, "", "0", "3", false, "255", "", 1, 1},
      {TValueComparison::kOptional, "", "9", "0", true, "", "", 1, 1},
      {0, "1", "2", nullptr, false, "123", "", 1, 1},
      {TValueComparison::kFixedType, "1", "2", nullptr, true, "", "1", 2, 1},
      {3, "", "5", nullptr, true, "", "", 5, 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string("'") + c.value + "' " + c.operation);
    TValueComparison comparison;
    comparison.SetFlags(c.flags);
    TPropertyRecord form;
    form.AddValue("txtCompVal", TString(c.value));
    form.AddValue("cboValueOp", TString(c.operation));
    if (c.type != nullptr) form.AddValue("cboValueType", TString(c.type));
    TString error;
    const bool ok = comparison.ParsePropertiesPage(form, error, false, m_agent) &&
                    comparison.ParsePropertiesPage(form, error, true, m_agent);
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(error, *c.error == 0 ? TString() : Text(static_cast<uint32_t>(std::stoi(c.error))));
    EXPECT_EQ(comparison.GetCompareValue(), c.stored);
    EXPECT_EQ(comparison.GetOperation(), c.storedOperation);
    EXPECT_EQ(comparison.GetValueType(), c.storedType);
  }
  TPropertyRecord missing;
  missing.AddValue("txtCompVal", TString("1"));
  TValueComparison comparison;
  comparison.SetFlags(TValueComparison::kFixedType);
  TString error;
  EXPECT_FALSE(comparison.ParsePropertiesPage(missing, error, false, m_agent));
  EXPECT_EQ(error, Text(TValueComparison::kMissingFieldText));
}

TEST_F(TValueComparisonTest, PageOffersTheTypeOnlyWhenItIsNotFixed) {
  for (uint16_t flags : {0, 2}) {
    SCOPED_TRACE(flags);
    TValueComparison comparison = Make("7", kFloat, 4);
    comparison.SetFlags(flags);
    TPropertyPageList pages;
    comparison.BuildPropertiesPage(&pages);
    ASSERT_EQ(pages.GetPageCount(), 1);
    const TPropertyPage& page = pages.GetPage(0);
    EXPECT_EQ(page.GetTitle(), "Comparison");
    ASSERT_EQ(page.GetGroupCount(), 1);
    const TPropertyGroup& group = page.GetGroup(0);
    ASSERT_EQ(group.GetDescriptorCount(), flags == 0 ? 3 : 2);
    const TPropertyDescriptor& value = group.GetDescriptor(0);
    EXPECT_EQ(value.GetFieldName(), "txtCompVal");
    EXPECT_EQ(value.GetName(), "Compare value");
    EXPECT_EQ(value.GetLabel(), "Value to compare with");
    EXPECT_EQ(value.GetOption(0).GetValue(), "7");
    const TPropertyDescriptor* type = group.FindField("cboValueType");
    EXPECT_EQ(type != nullptr, flags == 0);
    if (type != nullptr) {
      ASSERT_EQ(type->GetOptionCount(), 3);
      EXPECT_EQ(type->GetOption(1).GetLabel(), "Floating point");
      EXPECT_TRUE(type->GetOption(1).IsSelected());
    }
    const TPropertyDescriptor* operation = group.FindField("cboValueOp");
    ASSERT_NE(operation, nullptr);
    ASSERT_EQ(operation->GetOptionCount(), 6);
    EXPECT_EQ(operation->GetOption(4).GetLabel(), "Greater or equal");
    EXPECT_TRUE(operation->GetOption(4).IsSelected());
    EXPECT_FALSE(operation->GetOption(0).IsSelected());
  }
}

TEST_F(TValueComparisonTest, FourKeysRoundTripInOrder) {
  TValueComparison saved = Make("abc", kStr, 4);
  saved.SetVariance(77);
  const std::string path = m_root.File("comparison.kvd");
  testfiles::WriteDataFile(path, [&](TDataFile& file) {
    file.BeginEntry("BLOCK");
    file.EndEntry(0, 0);
    file.BeginSubDir();
    saved.SaveSettings(&file);
    file.EndSubDir();
  });
  TDataFile file;
  ASSERT_TRUE(testfiles::OpenAtEntry(file, path, "BLOCK"));
  EXPECT_EQ(testfiles::BlockLayout(file), "VC_COMPVAL:16,VC_COMPOP:8,VC_VARIANCE:8,VC_COMPMODE:8");
  TValueComparison loaded;
  ASSERT_TRUE(file.GetSubDir());
  for (TString name = file.GetNext(); !name.IsEmpty(); name = file.GetNext()) {
    EXPECT_TRUE(loaded.LoadSettings(name, &file)) << name.CStr();
  }
  EXPECT_FALSE(loaded.LoadSettings("ODBC_SQLQ", &file));
  EXPECT_EQ(loaded.GetCompareValue(), "abc");
  EXPECT_EQ(loaded.GetOperation(), 4);
  EXPECT_EQ(loaded.GetVariance(), 77u);
  EXPECT_EQ(loaded.GetValueType(), kStr);
}

TEST_F(TValueComparisonTest, NumbersAsTextsShowThem) {
  static const struct {
    double value;
    const char* unit;
    const char* text;
  } kCases[] = {
      {42.0, "", "42"},           {42.0, "ms", "42 ms"},      {1234.567, "MB", "1234.567 MB"},
      {-0.5, "", "-0.5"},         {-0.0000001, "", "0"},      {0.1f, "", "0.1"},
      {4294967296.0, "", "4294967296"}, {2.25, "%", "2.25 %"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TValueComparison::NumberWithUnit(c.value, c.unit).Str(), c.text);
  }
}

}  // namespace
}  // namespace ov
