// TStatisticsParameter: one kind of statistics value of an agent (status, test time, the
// classes' own values): its texts, flags, chart bounds and the collection its values go to.
// Held by value in the agent's parameter list and in the statistics database's catalogue;
// a copy shares the collection and the four texts (every agent of a kind holds the catalogue's
// texts once, not four strings of its own; a setter gives the copy texts of its own). Not
// thread-safe: the owner's lock guards it.
#pragma once

#include <cstdint>
#include <memory>

#include "core/IStatisticsCollection.h"
#include "foundation/TRefPtr.h"
#include "foundation/TString.h"
#include "model/TStatSample.h"

namespace ov {

class TDataFile;

class TStatisticsParameter {
 public:
  // Flag word bits.
  static constexpr uint32_t kStored = 0x01;
  static constexpr uint32_t kDisplayed = 0x02;
  static constexpr uint32_t kNeedsStatus = 0x04;
  // Left out of the listings that ask to skip such types (the group entry of the probes).
  static constexpr uint32_t kUnlisted = 0x08;
  static constexpr uint32_t kProbe = 0x10;
  static constexpr uint32_t kFixedStorage = 0x20;
  // Stored in place of a value: no value (failed test, gap); start mark of the status series.
  static constexpr float kNoValue = TStatSample::kNoValue;
  static constexpr float kStartMark = TStatSample::kStarted;
  static constexpr float kStopMark = TStatSample::kStopped;

  static constexpr const char* kDefaultDescription =
      "Enable/disable storage and visibility of statistics data";

  TStatisticsParameter() : m_texts(DefaultTexts()) {}
  TStatisticsParameter(uint8_t id, const TString& name, uint32_t flags)
      : m_texts(std::make_shared<const TTexts>(TTexts{{}, name, kDefaultDescription, {}})),
        m_flags(flags),
        m_id(id) {}
  // A catalogue entry; both limit values unset.
  TStatisticsParameter(const TString& groupName, const TString& name, const TString& description,
                       const TString& unit, double valueMin, double valueMax, double thirdValue,
                       uint32_t flags, uint8_t id, float scale, uint8_t subId)
      : m_texts(std::make_shared<const TTexts>(TTexts{groupName, name, description, unit})),
        m_valueMax(valueMax),
        m_valueMin(valueMin),
        m_thirdValue(thirdValue),
        m_flags(flags),
        m_scale(scale),
        m_id(id),
        m_subId(subId) {}
  // Copies only: a moved-from parameter would be left without texts, and a copy costs two
  // reference counts.
  TStatisticsParameter(const TStatisticsParameter&) = default;
  TStatisticsParameter& operator=(const TStatisticsParameter&) = default;

  uint8_t GetId() const { return m_id; }
  void SetId(uint8_t id) { m_id = id; }
  uint8_t GetSubId() const { return m_subId; }
  void SetSubId(uint8_t subId) { m_subId = subId; }
  uint32_t GetFlags() const { return m_flags; }
  void SetFlags(uint32_t flags) { m_flags = flags; }
  bool IsStored() const { return (m_flags & kStored) != 0; }
  bool IsDisplayed() const { return (m_flags & kDisplayed) != 0; }

  TString GetGroupName() const { return m_texts->groupName; }
  void SetGroupName(const TString& text) { SetText(&TTexts::groupName, text); }
  TString GetName() const { return m_texts->name; }
  void SetName(const TString& text) { SetText(&TTexts::name, text); }
  TString GetDescription() const { return m_texts->description; }
  void SetDescription(const TString& text) { SetText(&TTexts::description, text); }
  TString GetUnit() const { return m_texts->unit; }
  void SetUnit(const TString& text) { SetText(&TTexts::unit, text); }

  double GetValueMax() const { return m_valueMax; }
  void SetValueMax(double value) { m_valueMax = value; }
  double GetValueMin() const { return m_valueMin; }
  void SetValueMin(double value) { m_valueMin = value; }
  // The nominal maximum: the typical magnitude a chart shows for a type without a fixed one.
  double GetThirdValue() const { return m_thirdValue; }
  void SetThirdValue(double value) { m_thirdValue = value; }
  double GetMarkerLine1() const { return m_markerLine1; }
  void SetMarkerLine1(double value) { m_markerLine1 = value; }
  double GetMarkerLine2() const { return m_markerLine2; }
  void SetMarkerLine2(double value) { m_markerLine2 = value; }
  // The resolution: the change below which consecutive averaged samples are merged.
  float GetScale() const { return m_scale; }
  void SetScale(float scale) { m_scale = scale; }
  uint32_t GetChartStyle() const { return m_chartStyle; }

  IStatisticsCollection* GetCollection() const { return m_collection.Get(); }
  // Takes a reference to the new collection (null unbinds), drops the old one and gives the
  // collection this parameter's scale.
  void SetCollection(IStatisticsCollection* collection);
  // Opens the collection's storage when the parameter is stored, closes it otherwise.
  void ApplyStorageFlag();

  // The parameter's keys TAVRIX_PL_SPTYP (id, one byte) and TAVRIX_PL_SPFLG (flag word):
  // Load reads them from the sub-directory of the entry the file stands on; Save writes them
  // as entries of the sub-directory the caller opened.
  void Load(TDataFile& file);
  void Save(TDataFile& file) const;

 private:
  // Never changed once shared: a setter replaces the whole set.
  struct TTexts {
    TString groupName;
    TString name;
    TString description;
    TString unit;
  };
  static const std::shared_ptr<const TTexts>& DefaultTexts();
  void SetText(TString TTexts::*member, const TString& text);

  // In an order without gaps: an agent holds a parameter per kind of value.
  std::shared_ptr<const TTexts> m_texts;
  TRefPtr<IStatisticsCollection> m_collection;
  double m_valueMax = kNoValue;
  double m_valueMin = kNoValue;
  double m_thirdValue = 0.0;
  double m_markerLine1 = kNoValue;
  double m_markerLine2 = kNoValue;
  uint32_t m_flags = 0;
  float m_scale = 0.1f;
  uint32_t m_chartStyle = 1;
  uint8_t m_id = 0;
  uint8_t m_subId = 0;
};

}  // namespace ov
