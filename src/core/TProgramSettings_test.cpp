// The program's setting values: a connection, test or action thread copying a text while a
// settings page replaces it gets the old text or the new one, never a mix or freed memory.
#include "core/TProgramSettings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace ov {
namespace {

// Texts long enough that a copy races a reallocation, not a small-string swap.
const std::string kFirst(4096, 'a');
const std::string kSecond(8191, 'b');

bool IsOneOfBoth(const TString& text) { return text.Str() == kFirst || text.Str() == kSecond; }

TEST(TProgramSettingsTest, ReadersCopyWholeTextsWhileAPageWritesThem) {
  // One text behind each of the three mutexes, and one more behind the shared one.
  static const struct {
    const char* name;
    void (TProgramSettings::*set)(const TString&);
    TString (TProgramSettings::*get)() const;
  } kCases[] = {
      {"MISC_ERROR_F", &TProgramSettings::SetAlarmText, &TProgramSettings::GetAlarmText},
      {"MISC_TNETLP", &TProgramSettings::SetTelnetLoginPrompts,
       &TProgramSettings::GetTelnetLoginPrompts},
      {"MISC_LOGINTXT", &TProgramSettings::SetLoginText, &TProgramSettings::GetLoginText},
      {"SRVXML_HOSTS", &TProgramSettings::SetXmlCommandPortHosts,
       &TProgramSettings::GetXmlCommandPortHosts},
  };
  constexpr int kWrites = 2000;
  constexpr int kReaders = 3;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TProgramSettings settings;
    (settings.*c.set)(TString(kFirst));
    std::atomic<bool> writing{true};
    std::atomic<int> torn{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < kReaders; ++i) {
      readers.emplace_back([&] {
        // At least one read after the writer ended, so every reader reads something.
        bool last = false;
        while (!last) {
          last = !writing.load();
          if (!IsOneOfBoth((settings.*c.get)())) torn.fetch_add(1);
        }
      });
    }
    for (int i = 0; i < kWrites; ++i) {
      (settings.*c.set)(TString(i % 2 == 0 ? kSecond : kFirst));
    }
    writing.store(false);
    for (std::thread& reader : readers) reader.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ((settings.*c.get)().Str(), kFirst);  // the last write
  }
}

}  // namespace
}  // namespace ov
