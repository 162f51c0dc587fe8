#include "statistics/TStatisticsCatalogue.h"

#include "foundation/TLanguage.h"

namespace ov {

namespace {

constexpr double kNone = TStatisticsParameter::kNoValue;
constexpr uint32_t kDisplayed = TStatisticsParameter::kDisplayed;
constexpr uint32_t kUnlisted = TStatisticsParameter::kUnlisted;
constexpr uint32_t kProbe = TStatisticsParameter::kProbe | TStatisticsParameter::kDisplayed;
// The temperature type that groups the four probes.
constexpr uint8_t kTemperature = 16;

// A text given either literally or as the number of a language text.
struct TText {
  const char* literal;
  uint32_t number;
};
constexpr TText Lit(const char* text) { return TText{text, 0}; }
constexpr TText Lng(uint32_t number) { return TText{nullptr, number}; }

struct TEntry {
  uint8_t id;
  const char* group;
  TText name;
  TText description;
  TText unit;
  double valueMin;
  double valueMax;
  double nominalMax;
  uint32_t flags;
  float resolution;
  uint8_t subId;
};

// Type ids are stored in the data files: an id never changes its meaning.
const TEntry kEntries[] = {
    {2, "Generic", Lit("Agent status"), Lit("Agent status"), Lit(""), 1.0, 3.0, 1.0, kDisplayed,
     0.1f, 0},
    {3, "Generic", Lit("Test time"), Lit("Agent test time"), Lit("s"), 0.0, kNone, 10.0, 0, 1.0f,
     0},
    {6, "Ping", Lng(330), Lng(331), Lng(332), 0.0, kNone, 10000.0, kDisplayed, 0.1f, 0},
    {7, "Ping", Lng(333), Lng(334), Lng(335), 0.0, 100.0, 0.0, kDisplayed, 0.1f, 0},
    {5, "CPU load", Lit("CPU Load"), Lit("CPU Load"), Lit("%"), 0.0, 100.0, 0.0, kDisplayed, 1.0f,
     0},
    {8, "Swap size", Lng(346), Lng(347), Lng(348), 0.0, 100.0, 0.0, kDisplayed, 1.0f, 0},
    {4, "Disk size", Lng(353), Lng(354), Lng(355), 0.0, kNone, 10.0, kDisplayed, 0.001f, 0},
    {10, "Memory size", Lng(358), Lng(359), Lng(360), 0.0, kNone, 1000.0, kDisplayed, 1.0f, 0},
    {11, "NIC load", Lng(364), Lng(365), Lng(366), 0.0, kNone, 1000.0, kDisplayed, 1.0f, 0},
    {12, "Mail QOS", Lng(398), Lng(399), Lit("s"), 0.0, kNone, 300.0, kDisplayed, 0.1f, 0},
    {18, "Mail QOS", Lit("SMTP send time"), Lit("SMTP send time"), Lit("s"), 0.0, kNone, 300.0,
     kDisplayed, 0.1f, 0},
    {19, "Mail QOS", Lit("POP3 login time"), Lit("POP3 login time"), Lit("s"), 0.0, kNone, 300.0,
     kDisplayed, 0.1f, 0},
    {kTemperature, "TempTrax", Lit("Temperature measurement"), Lit("Temperature measurement"),
     Lit(""), kNone, kNone, 30.0, kUnlisted, 0.1f, 0},
    {26, "TempTrax", Lit("Probe 1"), Lit("Temperature measurement"), Lit(""), kNone, kNone, 30.0,
     kProbe, 0.1f, kTemperature},
    {27, "TempTrax", Lit("Probe 2"), Lit("Temperature measurement"), Lit(""), kNone, kNone, 30.0,
     kProbe, 0.1f, kTemperature},
    {28, "TempTrax", Lit("Probe 3"), Lit("Temperature measurement"), Lit(""), kNone, kNone, 30.0,
     kProbe, 0.1f, kTemperature},
    {29, "TempTrax", Lit("Probe 4"), Lit("Temperature measurement"), Lit(""), kNone, kNone, 30.0,
     kProbe, 0.1f, kTemperature},
    {13, "SNMP Get value", Lng(391), Lng(392), Lit(""), kNone, kNone, 100.0, kDisplayed, 0.1f, 0},
    {14, "SSH2 script value", Lng(381), Lng(382), Lit(""), kNone, kNone, 100.0, kDisplayed, 0.1f,
     0},
    {15, "Winperf", Lng(472), Lng(473), Lit(""), kNone, kNone, 100.0, kDisplayed, 0.1f, 0},
    {17, "SQL Query value", Lit("SQL Query value"), Lit("Value returned from SQL query"), Lit(""),
     kNone, kNone, 100.0, kDisplayed, 0.1f, 0},
};

TString TextOf(const TText& text, const TLanguage& language) {
  return TString(text.literal != nullptr ? text.literal : language.GetString(text.number));
}

}  // namespace

void TStatisticsCatalogue::Build(const TLanguage& language) {
  m_entries.clear();
  m_entries.reserve(sizeof(kEntries) / sizeof(kEntries[0]));
  for (const TEntry& entry : kEntries) {
    m_entries.push_back(std::make_unique<TStatisticsParameter>(
        TString(entry.group), TextOf(entry.name, language), TextOf(entry.description, language),
        TextOf(entry.unit, language), entry.valueMin, entry.valueMax, entry.nominalMax,
        entry.flags, entry.id, entry.resolution, entry.subId));
  }
}

const TStatisticsParameter* TStatisticsCatalogue::Find(uint8_t id) const {
  for (const std::unique_ptr<TStatisticsParameter>& entry : m_entries) {
    if (entry->GetId() == id) return entry.get();
  }
  return nullptr;
}

}  // namespace ov
