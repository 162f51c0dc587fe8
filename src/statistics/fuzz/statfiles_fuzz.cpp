// Reads arbitrary bytes as a statistics index file and as a data file: parses the index (with
// and without its entries), rebuilds an index from the bytes as a data file, and reads every
// block of every collection found through a real file. Damaged input must give false, never
// an over-read or an exception of another kind.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/TException.h"
#include "statistics/TStatisticsRecordManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using ov::TRefPtr;
  using ov::TStatisticsRecordManager;
  static const std::string kPath = "/tmp/statfiles_fuzz_" + std::to_string(::getpid()) + ".kvr";
  TStatisticsRecordManager::TEnvironment environment;
  environment.now = [] { return int64_t{1700000000}; };

  for (bool headersOnly : {true, false}) {
    TRefPtr<TStatisticsRecordManager> index =
        ov::MakeRef<TStatisticsRecordManager>("", "", environment);
    (void)index->ReadIndex(data, size, headersOnly);
  }

  std::FILE* file = std::fopen(kPath.c_str(), "wb");
  if (file == nullptr) return 0;
  if (size > 0) std::fwrite(data, 1, size, file);
  std::fclose(file);
  TRefPtr<TStatisticsRecordManager> pair =
      ov::MakeRef<TStatisticsRecordManager>(ov::TString(kPath), ov::TString(""), environment);
  (void)pair->RebuildFromBytes(data, size);
  // Every offset the rebuild found, and one past the end, is read back through the file.
  for (int i = 0; i < pair->GetCollectionCount(); ++i) {
    ov::TStatisticsCollection* collection = pair->GetCollectionAt(i);
    if (i == 0) collection->AddBlockOffset(static_cast<uint32_t>(size));
    (void)pair->ReadFromFile(collection->GetAgentId(), collection->GetType(), 0, 0,
                             [](const std::vector<ov::TStatSample>&, uint32_t, uint32_t) {});
  }
  std::remove(kPath.c_str());
  return 0;
}
