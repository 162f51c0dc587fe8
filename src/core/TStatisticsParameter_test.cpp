#include "core/TStatisticsParameter.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/TDataFile.h"
#include "testing/TTempDir.h"

namespace ov {
namespace {

TEST(TStatisticsParameterTest, DefaultsLeaveRangeAndLimitsUnset) {
  const TStatisticsParameter parameter;
  EXPECT_EQ(parameter.GetGroupName(), "");
  EXPECT_EQ(parameter.GetName(), "");
  EXPECT_EQ(parameter.GetDescription(),
            "Enable/disable storage and visibility of statistics data");
  EXPECT_EQ(parameter.GetUnit(), "");
  EXPECT_EQ(parameter.GetFlags(), 0u);
  EXPECT_EQ(parameter.GetValueMax(), -10000.0);
  EXPECT_EQ(parameter.GetValueMin(), -10000.0);
  EXPECT_EQ(parameter.GetThirdValue(), 0.0);  // the nominal maximum
  EXPECT_EQ(parameter.GetMarkerLine1(), -10000.0);
  EXPECT_EQ(parameter.GetMarkerLine2(), -10000.0);
  EXPECT_FLOAT_EQ(parameter.GetScale(), 0.1f);
  EXPECT_EQ(parameter.GetId(), 0);
  EXPECT_EQ(parameter.GetSubId(), 0);
  EXPECT_EQ(parameter.GetChartStyle(), 1u);
  EXPECT_EQ(parameter.GetCollection(), nullptr);
}

TEST(TStatisticsParameterTest, CatalogueEntryConstructorKeepsLimitsUnset) {
  const TStatisticsParameter parameter("Ping", "Ping time", "Average answer time", "ms", 0.0,
                                       -10000.0, 10000.0, 0x02, 6, 0.5f, 3);
  EXPECT_EQ(parameter.GetGroupName(), "Ping");
  EXPECT_EQ(parameter.GetName(), "Ping time");
  EXPECT_EQ(parameter.GetDescription(), "Average answer time");
  EXPECT_EQ(parameter.GetUnit(), "ms");
  EXPECT_EQ(parameter.GetValueMin(), 0.0);
  EXPECT_EQ(parameter.GetValueMax(), -10000.0);
  EXPECT_EQ(parameter.GetThirdValue(), 10000.0);
  EXPECT_EQ(parameter.GetFlags(), 0x02u);
  EXPECT_EQ(parameter.GetId(), 6);
  EXPECT_FLOAT_EQ(parameter.GetScale(), 0.5f);
  EXPECT_EQ(parameter.GetSubId(), 3);
  EXPECT_EQ(parameter.GetMarkerLine1(), -10000.0);
  EXPECT_EQ(parameter.GetMarkerLine2(), -10000.0);
  EXPECT_EQ(parameter.GetChartStyle(), 1u);
}

TEST(TStatisticsParameterTest, SaveAndLoadRestoreExactlyTypeAndFlags) {
  TTempDir dir;
  static const struct {
    uint8_t id;
    uint32_t flags;
    bool stored;
    bool displayed;
  } kCases[] = {{2, 0x03, true, true},       {3, 0x00, false, false},
                {26, 0x12, false, true},     {255, 0xFFFFFFFF, true, true},
                {17, 0x80000021, true, false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.id));
    const std::string path = dir.File("parameter.kvd");
    {
      TStatisticsParameter saved("Group", "Name", "Text", "s", 1.0, 2.0, 3.0, c.flags, c.id, 1.0f,
                                 4);
      TDataFile file;
      file.Create(path.c_str());
      file.BeginEntry("TAVRIX_PL_SPBGN");
      file.EndEntry(0, 0);
      file.BeginSubDir();
      saved.Save(file);
      file.EndSubDir();
      file.Close();
    }
    TDataFile file;
    file.Open(path.c_str());
    TString name = file.GetNext();
    while (!name.IsEmpty() && name != "TAVRIX_PL_SPBGN") name = file.GetNext();
    ASSERT_EQ(name, "TAVRIX_PL_SPBGN");
    TStatisticsParameter loaded;
    loaded.Load(file);
    EXPECT_EQ(loaded.GetId(), c.id);
    EXPECT_EQ(loaded.GetFlags(), c.flags);
    EXPECT_EQ(loaded.IsStored(), c.stored);
    EXPECT_EQ(loaded.IsDisplayed(), c.displayed);
    // Only the type and the flags are saved; the rest stays the default.
    EXPECT_EQ(loaded.GetName(), "");
    EXPECT_EQ(loaded.GetSubId(), 0);
    EXPECT_FLOAT_EQ(loaded.GetScale(), 0.1f);
    // Back at the entry's level: nothing follows it.
    EXPECT_EQ(file.GetNext(), "");
  }
}

TEST(TStatisticsParameterTest, ApplyStorageFlagWithoutCollectionDoesNothing) {
  for (const uint32_t flags : {0x00u, 0x01u, 0x03u}) {
    SCOPED_TRACE(flags);
    TStatisticsParameter parameter(2, "Agent status", flags);
    parameter.ApplyStorageFlag();
    EXPECT_EQ(parameter.GetCollection(), nullptr);
    EXPECT_EQ(parameter.GetFlags(), flags);
  }
}

}  // namespace
}  // namespace ov
