// Text-file scan agent: one test over 100 MB of log lines appended since the previous test,
// with 10 search strings; prints the time and MB/s. The only hit is on the last line, with
// the last search string, so a test that reports it has read every line against every
// string. Run by hand: build/release/bench/ov_bench_textfilescan [folder]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "agents/TTextFileScanPlugin.h"

namespace {

constexpr std::uint64_t kAppendBytes = 100ull * 1000 * 1000;
constexpr const char* kSearches =
    "FATAL,panic,Segmentation fault,Out of memory,disk full,I/O error,"
    "link down,authentication failure,watchdog,CRITICAL-7";

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path folder =
      argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::temp_directory_path();
  const std::filesystem::path path =
      folder / ("ov_bench_textfilescan." + std::to_string(::getpid()) + ".log");
  std::ofstream(path) << "log opened\n";

  ov::TTextFileScanPlugin agent;
  agent.SetPath(path.string().c_str());
  agent.SetSearchStrings(kSearches);
  if (!agent.Test(true)) {
    std::fprintf(stderr, "the first test failed: %s\n", agent.GetResultText().CStr());
    return 1;
  }

  {
    std::ofstream out(path, std::ios::app | std::ios::binary);
    std::string line;
    std::uint64_t written = 0;
    for (std::uint64_t n = 0; written < kAppendBytes; ++n) {
      line = "2026-12-16T03:25:11.123456+00:00 host app[4242]: request " + std::to_string(n) +
             " served in 12 ms, status 200, bytes 5321, client 192.0.2.17\n";
      out << line;
      written += line.size();
    }
    out << "2026-12-16T03:25:12.000000+00:00 host app[4242]: CRITICAL-7 reached\n";
  }
  const std::uint64_t appended = std::filesystem::file_size(path) - agent.GetLastLength();

  const auto start = std::chrono::steady_clock::now();
  const bool passed = agent.Test(true);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::filesystem::remove(path);

  // No other line holds any of the strings: a failed test found the last line's hit, so it
  // read every line.
  if (passed || agent.GetErrorLogCount() != 1 || agent.GetLastLength() != appended + 11) {
    std::fprintf(stderr, "the scan did not find the last line's hit\n");
    return 1;
  }
  std::printf("scanned %.1f MB with 10 search strings in %.3f s: %.1f MB/s\n",
              static_cast<double>(appended) / 1e6, seconds,
              static_cast<double>(appended) / 1e6 / seconds);
  return 0;
}
