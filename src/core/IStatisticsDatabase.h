// The manager's view of the statistics database: built with the manager, its parameter
// catalogue built and the database opened by the manager's construction, written by the
// statistics thread. Owned by the manager; the implementation guards itself.
#pragma once

#include <cstdint>
#include <functional>

#include "foundation/TPtrArray.h"
#include "foundation/TRefPtr.h"
#include "foundation/TString.h"
#include "core/IStatisticsCollection.h"
#include "model/TStatSample.h"

namespace ov {

class TStatisticsParameter;

class IStatisticsDatabase {
 public:
  // Parameter types under which agents store their status and test-time samples.
  static constexpr uint8_t kStatusType = 2;
  static constexpr uint8_t kTestTimeType = 3;

  // Results of ReadRange.
  static constexpr int kReadOk = 0;
  static constexpr int kReadLocked = 1;
  static constexpr int kReadFailed = 2;
  static constexpr int kReadDamaged = 3;

  // One series to read: the samples of the agent's parameter type from start to end
  // (seconds since 1970, both included).
  struct TRangeRequest {
    uint32_t agentId = 0;
    uint8_t parameterType = 0;
    int64_t periodStart = 0;
    int64_t periodEnd = 0;
  };
  // Receives the samples of one agent batch by batch, each batch in time order.
  using TRangeCollector =
      std::function<void(uint32_t agentId, const TStatSample* samples, int count)>;

  virtual ~IStatisticsDatabase() = default;

  // Creates the built-in statistics parameter types.
  virtual void BuildParameterCatalogue() = 0;
  // Opens the database in the folder; false when its lock is not obtained within 9000 ms.
  // May throw a std::exception.
  virtual bool Open(const TString& folder) = 0;
  // The catalogue's parameter of that type, or null.
  virtual const TStatisticsParameter* FindParameterType(uint8_t type) const = 0;
  // The catalogue's parameters in catalogue order.
  virtual int GetParameterTypeCount() const = 0;
  // REQUIRES: 0 <= index < GetParameterTypeCount().
  virtual const TStatisticsParameter* GetParameterTypeAt(int index) const = 0;
  // The collection of the pair, created when there is none; null when the database is not
  // open or its lock is not obtained within 9000 ms.
  virtual TRefPtr<IStatisticsCollection> GetCollection(uint32_t agentId, uint8_t type) = 0;
  // Writes out what the database holds.
  virtual void Flush(const TString& folder) = 0;
  // Drops the collections of every agent whose id is not in the list.
  virtual void PurgeAgents(const TPtrArray<uint32_t>& agentIds) = 0;
  // The sizes of the statistics store as text; false when a lock is not obtained.
  virtual bool GetSizeReport(TString& text) = 0;
  // Rebuilds the statistics store.
  virtual void ReloadAndRecreate() = 0;
  // Bytes stored per hour by the current record manager.
  virtual uint32_t GetBytesPerHour() const = 0;
  // Reads the stored samples of every request and hands them to the collector on the calling
  // thread; kReadOk, kReadLocked, kReadFailed, kReadDamaged or another failure code.
  virtual int ReadRange(const TPtrArray<TRangeRequest>& requests,
                        const TRangeCollector& collector) = 0;
};

}  // namespace ov
