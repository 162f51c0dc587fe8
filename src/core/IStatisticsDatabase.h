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
#include "core/TReportRun.h"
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
  // One stored block of a request as ReadRange hands it on: the request (its index in the
  // list and the request itself), the block's samples that lie in the window and the first
  // and last of their times (0xFFFFFFFF and 0 when the block kept none).
  struct TRangeBlock {
    int requestIndex = 0;
    const TRangeRequest* request = nullptr;
    const TStatSample* samples = nullptr;
    int count = 0;
    uint32_t firstTime = 0xFFFFFFFFu;
    uint32_t lastTime = 0;
  };
  using TRangeBlockCollector = std::function<void(const TRangeBlock& block)>;
  // The progress of a job that reads several request lists: the run (its IsRunning is the
  // keep-going flag, SetStatus takes the percent), the job's number of requests and how many
  // are done. ReadRange counts each request it finishes and sets the percent.
  struct TRangeProgress {
    TRefPtr<TReportRun> run;
    int total = 0;
    int done = 0;
  };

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
  // Writes the pending records to the statistics files in the folder. False when the files
  // stay locked, when low disk space held the records back, or when the write failed (logged;
  // the records then stay for the next flush).
  virtual bool Flush(const TString& folder) = 0;
  // Drops the collections of every agent whose id is not in the list.
  virtual void PurgeAgents(const TPtrArray<uint32_t>& agentIds) = 0;
  // The sizes of the statistics store as text; false when a lock is not obtained.
  virtual bool GetSizeReport(TString& text) = 0;
  // Rebuilds every index of the statistics store from its data file; false when it cannot
  // start (locks busy, or testing, actions and storage all enabled).
  virtual bool ReloadAndRecreate() = 0;
  // True while ReloadAndRecreate runs.
  virtual bool IsRebuilding() const = 0;
  // Bytes stored per hour by the current record manager.
  virtual uint32_t GetBytesPerHour() const = 0;
  // Reads the stored samples of every request over [start - 1260 s, end], block by block in
  // file order, and hands them to the collector on the calling thread. kReadOk (also when
  // the run was cancelled, and when files could only be logged as missing or damaged) or
  // kReadLocked. progress may be null.
  virtual int ReadRange(const TPtrArray<TRangeRequest>& requests,
                        const TRangeBlockCollector& collector, TRangeProgress* progress) = 0;
  // The same without progress, handing each block's samples with its agent id.
  int ReadRange(const TPtrArray<TRangeRequest>& requests, const TRangeCollector& collector) {
    return ReadRange(
        requests,
        [&collector](const TRangeBlock& block) {
          if (block.count > 0) collector(block.request->agentId, block.samples, block.count);
        },
        nullptr);
  }
};

}  // namespace ov
