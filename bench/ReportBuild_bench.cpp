// The report build's cost: a report of 8 graphs with 4 inputs each over 31 days of samples
// 300 s apart (32 series of 8,928 samples), built as a scheduled run (statistics read, charts
// drawn, page variables), with its time and the process's peak memory; then the same report
// exported into the text files and a SQLite data source, in rows per second. Runs in a
// temporary folder; prints the figures only after checking that every chart took every
// sample of its period and that the export wrote every row.
// usage: ov_bench_reportbuild
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/TCoreFactory.h"
#include "core/TListLocks.h"
#include "core/TModel.h"
#include "core/TTavrixCore.h"
#include "foundation/TWriteGuard.h"
#include "platform/OdbcConnection.h"
#include "statistics/CReportThread.h"
#include "statistics/TStatisticsCollection.h"
#include "statistics/TStatisticsDatabase.h"
#include "testing/TFakeClock.h"

namespace ov {
namespace {

constexpr int64_t kFirst = 1696118400;  // Sun, 1 Oct 2023 00:00:00 UTC
constexpr int kDays = 31;
constexpr int kStep = 300;
constexpr int kPerDay = 86400 / kStep;
constexpr int kGraphs = 8;
constexpr int kInputs = 4;
constexpr int kSamples = kDays * kPerDay;

class TFactory : public TCoreFactory {
 public:
  std::unique_ptr<IStatisticsDatabase> CreateStatisticsDatabase(TTavrixCore& core) override {
    return std::make_unique<TStatisticsDatabase>(core.GetStatisticsContext());
  }
};

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

long PeakKiB() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

int Run() {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("ov_reportbuild_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::filesystem::current_path(folder);
  TFakeClock clock(kFirst);
  TFactory factory;
  auto core = std::make_unique<TTavrixCore>(factory);
  core->SetClock(clock);
  auto* database = static_cast<TStatisticsDatabase*>(core->GetStatisticsDatabase());
  const TString statistics = core->GetStatisticsFolder();

  // 32 series, written a day at a time as the statistics thread would flush them.
  std::vector<TRefPtr<IStatisticsCollection>> series;
  for (int n = 0; n < kGraphs * kInputs; ++n) {
    TRefPtr<IStatisticsCollection> made =
        database->GetCollection(static_cast<uint32_t>(n + 1), IStatisticsDatabase::kTestTimeType);
    made->SetStatusSeries(true);
    made->SetStorageOpen(true);
    series.push_back(made);
  }
  for (int day = 0; day < kDays; ++day) {
    for (int k = 0; k < kPerDay; ++k) {
      const int64_t t = kFirst + static_cast<int64_t>(day * kPerDay + k) * kStep;
      clock.Set(t);
      for (size_t n = 0; n < series.size(); ++n) {
        series[n]->StoreValue(t, static_cast<float>((k + n) % 2 == 0 ? 10 + n : 20 + n));
      }
    }
    if (!database->WriteOut(statistics)) {
      std::fprintf(stderr, "writing the statistics failed\n");
      return 1;
    }
  }
  clock.Set(kFirst + kDays * 86400 + 3600);

  TRefPtr<TReportTemplate> look = MakeRef<TReportTemplate>();
  look->SetSchemeId(1);
  TRefPtr<TReport> report = MakeRef<TReport>();
  report->SetName("Month");
  {
    TWriteGuard reports(core->GetModel().GetReportStore().GetLock());
    reports.Lock(TTavrixCore::kLockTimeoutMs);
    core->GetModel().GetReportStore().AddReportTemplate(look);
  }
  report->SetTemplateId(look->GetId());
  for (int g = 0; g < kGraphs; ++g) {
    TRefPtr<TReportGraph> graph = MakeRef<TReportGraph>();
    graph->SetPeriod(TReportGraph::kUserDefined);
    graph->SetPeriodFrom("2023-10-01");
    graph->SetPeriodTo("2023-10-31");
    graph->SetFlags(0x21);
    graph->SetWidth(800);
    graph->SetHeight(300);
    graph->SetDataType(IStatisticsDatabase::kTestTimeType);
    for (int i = 0; i < kInputs; ++i) {
      TRefPtr<TReportInput> input = MakeRef<TReportInput>();
      input->SetAgentId(static_cast<uint32_t>(g * kInputs + i + 1));
      input->SetParameterType(IStatisticsDatabase::kTestTimeType);
      graph->AddInput(input);
    }
    report->AddItem(graph);
  }

  // The page: a scheduled run that delivers nowhere.
  TReportRunSettings settings;
  settings.requester = TReportRunSettings::kSystemRequester;
  settings.templateText = "<TMPL_LOOP NAME=lGraph><TMPL_VAR NAME=graph_image_id></TMPL_LOOP>";
  const long before = PeakKiB();
  auto build = std::make_unique<CReportThread>(core->GetStatisticsContext());
  build->SetSettings(settings);
  build->SetReport(report, kFirst + kDays * 86400 + 3600);
  const auto buildStart = std::chrono::steady_clock::now();
  const int result = build->Build();
  const double buildSeconds = Seconds(std::chrono::steady_clock::now() - buildStart);
  const long peak = PeakKiB();
  if (result != CReportThread::kBuildDone || build->GetPageItems().GetCount() != kGraphs ||
      build->GetMailParts().GetCount() != kGraphs) {
    std::fprintf(stderr, "the build failed (%d)\n", result);
    return 1;
  }
  for (const TRefPtr<TReportPageItem>& item : build->GetPageItems()) {
    for (int i = 0; i < kInputs; ++i) {
      uint32_t count = 0;
      for (const TGraphBucket& bucket : item->renderer.GetSeries(i).GetBuckets()) {
        count += bucket.count;
      }
      if (count != static_cast<uint32_t>(kSamples)) {
        std::fprintf(stderr, "a chart took %u of %d samples\n", count, kSamples);
        return 1;
      }
    }
  }
  for (const TRefPtr<TMailPart>& part : build->GetMailParts()) {
    if (part->GetData().empty()) {
      std::fprintf(stderr, "a chart has no PNG\n");
      return 1;
    }
  }
  build.reset();
  std::printf("report build: %d graphs x %d inputs, %d samples each: %.3f s, peak memory "
              "%ld KiB (%ld KiB before the build)\n",
              kGraphs, kInputs, kSamples, buildSeconds, peak, before);
  std::fflush(stdout);

  // The export into the text files and a SQLite data source; the source commits without
  // waiting for the disk (every row is its own transaction), as a data source for bulk
  // exports would be set up.
  std::ofstream(folder / "odbc.ini") << "[Default]\nDriver=SQLite3\nDatabase="
                                     << (folder / "export.db").string()
                                     << "\nSyncPragma=OFF\n";
  if (platform::UseOdbcConfigFolder(folder.string(), (folder / "export.db").string())) {
    std::fprintf(stderr, "the ODBC configuration failed\n");
    return 1;
  }
  settings.exportData = true;
  settings.exportFileName = "bench.txt";
  settings.odbcDataSource = "Default";
  settings.odbcDatabase = "OVT";
  auto exporter = std::make_unique<CReportThread>(core->GetStatisticsContext());
  exporter->SetSettings(settings);
  exporter->SetReport(report, kFirst + kDays * 86400 + 3600);
  const auto exportStart = std::chrono::steady_clock::now();
  exporter->BeginExport();
  const int exported = exporter->Build();
  exporter->EndExport();
  const double exportSeconds = Seconds(std::chrono::steady_clock::now() - exportStart);
  exporter.reset();
  const int rows = kGraphs * kInputs * kSamples;
  int lines = 0;
  {
    std::ifstream in(folder / "reports/export/bench.txt");
    for (std::string line; std::getline(in, line);) ++lines;
  }
  auto db = platform::OdbcConnection::Create();
  platform::OdbcValue count;
  if (exported != CReportThread::kBuildDone || lines != rows ||
      db->Open("DSN=Default", std::chrono::seconds(5)) ||
      db->QueryFirstValue("SELECT COUNT(*) FROM exportdata", std::chrono::seconds(60), &count) ||
      count.integer != rows) {
    std::fprintf(stderr, "the export wrote %d lines and %lld rows of %d\n", lines,
                 static_cast<long long>(count.integer), rows);
    return 1;
  }
  db->Close();

  std::printf("export: %d rows to text and SQLite in %.3f s: %.0f rows/s\n", rows,
              exportSeconds, rows / exportSeconds);
  core->Shutdown();
  core.reset();
  std::filesystem::current_path("/");
  std::filesystem::remove_all(folder);
  return 0;
}

}  // namespace
}  // namespace ov

int main() { return ov::Run(); }
