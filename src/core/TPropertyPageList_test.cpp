#include "core/TPropertyPageList.h"

#include <gtest/gtest.h>

namespace ov {
namespace {

TEST(TPropertyPageListTest, NewRecordsHaveTheirDefaults) {
  TPropertyDescriptor descriptor;
  EXPECT_EQ(descriptor.GetSteps(), 2);
  EXPECT_EQ(descriptor.GetEnumerate(), 0);
  EXPECT_EQ(descriptor.GetFlag(), 0);
  EXPECT_EQ(descriptor.GetType(), 0u);
  EXPECT_EQ(descriptor.GetWidth(), 0u);
  EXPECT_EQ(descriptor.GetSize(), 0u);
  EXPECT_EQ(descriptor.GetOptionCount(), 0);
  EXPECT_TRUE(descriptor.GetName().IsEmpty());
  EXPECT_TRUE(descriptor.GetSelector().IsEmpty());

  TPropertyGroup group;
  EXPECT_EQ(group.GetKind(), 0u);
  EXPECT_TRUE(group.GetTitle().IsEmpty());
  EXPECT_TRUE(group.GetDescription().IsEmpty());
  EXPECT_EQ(group.GetDescriptorCount(), 0);

  TPropertyPage page;
  EXPECT_EQ(page.GetFlag(), 0);
  EXPECT_EQ(page.GetGroupCount(), 0);
  EXPECT_EQ(TPropertyPageList().GetPageCount(), 0);
}

TEST(TPropertyPageListTest, OptionsKeepTextNumberAndSelection) {
  TPropertyDescriptor descriptor;
  descriptor.AddOption("a", "Label A", 0);
  descriptor.AddOption(-42, "Minus", 1);
  ASSERT_EQ(descriptor.GetOptionCount(), 2);
  EXPECT_EQ(descriptor.GetOption(0).GetValue(), "a");
  EXPECT_EQ(descriptor.GetOption(0).GetLabel(), "Label A");
  EXPECT_FALSE(descriptor.GetOption(0).IsSelected());
  EXPECT_EQ(descriptor.GetOption(1).GetValue(), "-42");
  EXPECT_TRUE(descriptor.GetOption(1).IsSelected());
}

TEST(TPropertyPageListTest, AddingCopiesSoTheCallersRecordStaysItsOwn) {
  TPropertyDescriptor descriptor;
  descriptor.SetFieldName("txtA");
  descriptor.AddOption("1", "", 0);
  TPropertyGroup group;
  group.AddDescriptor(descriptor);
  group.AddDescriptor(descriptor);
  descriptor.SetFieldName("txtB");
  descriptor.AddOption("2", "", 0);
  ASSERT_EQ(group.GetDescriptorCount(), 2);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(group.GetDescriptor(i).GetFieldName(), "txtA");
    EXPECT_EQ(group.GetDescriptor(i).GetOptionCount(), 1);
  }
  EXPECT_NE(group.FindField("txtA"), nullptr);
  EXPECT_EQ(group.FindField("txtB"), nullptr);

  TPropertyPage page;
  page.SetTitle("Page");
  page.AddGroup(group);
  group.SetTitle("changed");
  group.AddDescriptor(descriptor);
  TPropertyPageList pages;
  TPropertyPage& added = pages.AddPage(page);
  EXPECT_EQ(added.GetTitle(), "Page");
  page.SetTitle("changed");
  ASSERT_EQ(pages.GetPageCount(), 1);
  EXPECT_EQ(pages.GetPage(0).GetTitle(), "Page");
  ASSERT_EQ(pages.GetPage(0).GetGroupCount(), 1);
  EXPECT_TRUE(pages.GetPage(0).GetGroup(0).GetTitle().IsEmpty());
  EXPECT_EQ(pages.GetPage(0).GetGroup(0).GetDescriptorCount(), 2);
}

TEST(TPropertyPageListTest, AssignmentReplacesTheList) {
  TPropertyGroup five;
  TPropertyGroup three;
  TPropertyDescriptor descriptor;
  for (int i = 0; i < 5; ++i) {
    descriptor.SetFieldName(TString::Formatted("five%d", i));
    five.AddDescriptor(descriptor);
  }
  for (int i = 0; i < 3; ++i) {
    descriptor.SetFieldName(TString::Formatted("three%d", i));
    three.AddDescriptor(descriptor);
  }
  five = three;
  ASSERT_EQ(five.GetDescriptorCount(), 3);
  EXPECT_EQ(five.GetDescriptor(2).GetFieldName(), "three2");
  TPropertyGroup copy(five);
  EXPECT_EQ(copy.GetDescriptorCount(), 3);
}

}  // namespace
}  // namespace ov
