// Test helpers of the statistics tests: a manager on a fake clock in a fresh root folder that
// holds the shipped language file, with the real statistics database (catalogue built, opened
// on the root's "statistics/" folder) and recording fakes of the other subsystems; and the
// tables' sample type with its comparison. One thread drives the manager; the collections may
// be used from any thread.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "core/TTavrixCore.h"
#include "statistics/TStatisticsDatabase.h"
#include "testing/TFakeClock.h"
#include "testing/TModelTestCore.h"
#include "testing/TTempDir.h"

namespace ov {

class TStatisticsTestCore {
 public:
  static constexpr std::time_t kStart = 1700000000;  // Tue, 14 Nov 2023 22:13:20 UTC

  TStatisticsTestCore()
      : m_model(TModelTestCore::TOptions{.makeCore = false, .fakeClock = true}) {
    m_model.Clock().Set(kStart);
    // The manager loads its texts from its root folder.
    std::ifstream in(std::string(OV_BINARY_DIR) + "/bin/resource.lng", std::ios::binary);
    EXPECT_TRUE(in.good()) << "the build places resource.lng in bin/";
    std::ofstream out(m_model.Root().File("resource.lng"), std::ios::binary);
    out << in.rdbuf();
    out.close();
    m_model.Factory().makeStatisticsDatabase = [](TTavrixCore& core) {
      return std::make_unique<TStatisticsDatabase>(core);
    };
    m_model.MakeCore();
  }

  TTavrixCore& Core() { return m_model.Core(); }
  TStatisticsDatabase& Database() {
    return *static_cast<TStatisticsDatabase*>(Core().GetStatisticsDatabase());
  }
  TFakeClock& Clock() { return m_model.Clock(); }
  const TTempDir& Root() const { return m_model.Root(); }

  // A collection of the database with storage and pass-through as given.
  TRefPtr<TStatisticsCollection> MakeCollection(uint32_t agentId, uint8_t type, bool storage,
                                                bool passThrough = false) {
    TRefPtr<IStatisticsCollection> made = Database().GetCollection(agentId, type);
    TRefPtr<TStatisticsCollection> collection(static_cast<TStatisticsCollection*>(made.Get()));
    if (collection) {
      collection->SetStorageOpen(storage);
      collection->SetStatusSeries(passThrough);
    }
    return collection;
  }

 private:
  TModelTestCore m_model;
};

}  // namespace ov
