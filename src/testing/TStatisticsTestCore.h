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
#include <vector>

#include "core/TTavrixCore.h"
#include "statistics/TStatisticsDatabase.h"
#include "testing/TFakeClock.h"
#include "testing/TModelTestCore.h"
#include "testing/TRecordingJobBuilder.h"
#include "testing/TTempDir.h"

namespace ov {

// A sample as the tables write it.
struct TSample {
  int64_t time;
  float value;
};

// The samples of a collection's history, or of its pending records.
inline std::vector<TSample> SamplesOf(const TStatisticsCollection& collection, bool pending) {
  TPtrArray<TStatSample> samples;
  EXPECT_TRUE(pending ? collection.CopyPending(samples, 0) : collection.CopySamples(samples, 0));
  std::vector<TSample> result;
  for (const TStatSample& s : samples) result.push_back({s.time, s.value});
  return result;
}

// A collection of the database with storage and pass-through as given.
inline TRefPtr<TStatisticsCollection> MakeCollectionOf(TStatisticsDatabase& database,
                                                       uint32_t agentId, uint8_t type,
                                                       bool storage, bool passThrough) {
  TRefPtr<IStatisticsCollection> made = database.GetCollection(agentId, type);
  TRefPtr<TStatisticsCollection> collection(static_cast<TStatisticsCollection*>(made.Get()));
  if (collection) {
    collection->SetStorageOpen(storage);
    collection->SetStatusSeries(passThrough);
  }
  return collection;
}

inline void ExpectSamples(const std::vector<TSample>& got, const std::vector<TSample>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].time, want[i].time);
    EXPECT_FLOAT_EQ(got[i].value, want[i].value);
  }
}

class TStatisticsTestCore {
 public:
  static constexpr std::time_t kStart = 1700000000;  // Tue, 14 Nov 2023 22:13:20 UTC

  // With the file system given (the real one when null) under the manager and its database.
  explicit TStatisticsTestCore(platform::FileSystem* fileSystem = nullptr)
      : m_jobs(m_mails),
        m_model(TModelTestCore::TOptions{.makeCore = false, .fakeClock = true}) {
    m_model.Clock().Set(kStart);
    // The manager loads its texts from its root folder.
    std::ifstream in(std::string(OV_BINARY_DIR) + "/bin/resource.lng", std::ios::binary);
    EXPECT_TRUE(in.good()) << "the build places resource.lng in bin/";
    std::ofstream out(m_model.Root().File("resource.lng"), std::ios::binary);
    out << in.rdbuf();
    out.close();
    m_model.Factory().makeStatisticsDatabase = [](TTavrixCore& core) {
      return std::make_unique<TStatisticsDatabase>(core.GetStatisticsContext());
    };
    m_model.Factory().jobBuilder = &m_jobs;
    m_model.Factory().fileSystem = fileSystem;
    m_model.MakeCore();
    // Plenty of room unless a test says otherwise.
    Database().SetFreeSpaceQuery([](uint64_t& bytes) {
      bytes = uint64_t{1} << 34;
      return true;
    });
  }

  TTavrixCore& Core() { return m_model.Core(); }
  TStatisticsDatabase& Database() {
    return *static_cast<TStatisticsDatabase*>(Core().GetStatisticsDatabase());
  }
  TFakeClock& Clock() { return m_model.Clock(); }
  const TTempDir& Root() const { return m_model.Root(); }
  TModelTestCore& Model() { return m_model; }
  std::vector<std::string> Messages() const { return m_model.Messages(); }
  // The mails queued to the administrators ("opmail ...").
  std::vector<std::string> Mails() const { return m_mails.GetCallsStartingWith("opmail"); }
  // The jobs queued whose record starts with the prefix ("mail ", "ftp ").
  std::vector<std::string> Jobs(const char* prefix) const {
    return m_mails.GetCallsStartingWith(prefix);
  }
  // The manager's statistics folder, ending in "/".
  std::string Folder() { return Core().GetStatisticsFolder().Str(); }

  // A collection of the database with storage and pass-through as given.
  TRefPtr<TStatisticsCollection> MakeCollection(uint32_t agentId, uint8_t type, bool storage,
                                                bool passThrough = false) {
    return MakeCollectionOf(Database(), agentId, type, storage, passThrough);
  }

 private:
  // Before the manager: its stop may still queue a mail.
  TCallRecorder m_mails;
  TRecordingJobBuilder m_jobs;
  TModelTestCore m_model;
};

}  // namespace ov
