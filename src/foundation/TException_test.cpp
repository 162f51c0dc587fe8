#include "foundation/TException.h"

#include <gtest/gtest.h>

#include <string>

namespace ov {
namespace {

TEST(TExceptionTest, Construction) {
  static const struct {
    std::string text;
    const char* file;
    std::string expectedText;
    const char* expectedFile;
  } kCases[] = {
      {"Cant open file x", "TFile", "Cant open file x", "TFile"},
      {std::string(300, 'a'), "TFile", std::string(256, 'a'), "TFile"},
      {"t", nullptr, "t", ""},
  };
  for (size_t i = 0; i < std::size(kCases); ++i) {
    const auto& c = kCases[i];
    SCOPED_TRACE(i);
    TException e(c.text.c_str(), c.file, 42);
    EXPECT_EQ(e.GetText().Str(), c.expectedText);
    EXPECT_STREQ(e.what(), c.expectedText.c_str());
    EXPECT_STREQ(e.GetFile(), c.expectedFile);
    EXPECT_EQ(e.GetLine(), 42u);
    EXPECT_EQ(e.GetCode(), -1);
    EXPECT_EQ(e.GetDetails().GetCount(), 0);
  }
}

TEST(TExceptionTest, LongFileNameIsCut) {
  const std::string file(300, 'f');
  TException e("", file.c_str(), 1);
  EXPECT_EQ(e.GetFile().GetLength(), 256);
}

TEST(TExceptionTest, CopyCarriesEverything) {
  TException original(TString("broken"), "TDataFile", 7);
  original.GetDetails().Add(TString("detail"));
  try {
    throw original;
  } catch (const std::exception& caught) {
    const auto* e = dynamic_cast<const TException*>(&caught);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetText(), "broken");
    EXPECT_EQ(e->GetFile(), "TDataFile");
    EXPECT_EQ(e->GetLine(), 7u);
    EXPECT_EQ(e->GetCode(), -1);
    ASSERT_EQ(e->GetDetails().GetCount(), 1);
    EXPECT_EQ(e->GetDetails().GetAt(0), "detail");
  }
}

}  // namespace
}  // namespace ov
