// MIB import at scale: 200 generated MIB files with 100 OBJECT-TYPE definitions each (20,000
// objects) are imported as the import thread does (definitions pass over the folder, then
// per file: objects pass, merge into the core's tree under its lock, tavrixmib.kvb written),
// then 1,000,000 FindNode look-ups of the imported OIDs run on the core's tree. Prints the
// seconds of the import and the look-ups per second, after checking that every file was
// imported and every look-up found its node. A plain run, not a Google Benchmark. By hand:
//   cmake --build build/release --target ov_bench_mibimport && build/release/bench/ov_bench_mibimport
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "clients/TMibTree.h"
#include "clients/TTavrixMIBParserThread.h"
#include "core/TCoreFactory.h"
#include "core/TTavrixCore.h"
#include "foundation/TFile.h"

namespace {

constexpr int kFiles = 200;
constexpr int kObjectsPerFile = 100;
constexpr int kLookups = 1000000;

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
  using namespace ov;
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("ov_bench_mib_" + std::to_string(::getpid()));
  fs::create_directories(root / "mib_parser");
  fs::current_path(root);

  std::vector<std::string> oids;
  for (int file = 0; file < kFiles; ++file) {
    std::ofstream out(root / "mib_parser" / ("bench" + std::to_string(1000 + file) + ".mib"));
    const std::string module = "benchModule" + std::to_string(file);
    out << "BENCH-MIB-" << file << " DEFINITIONS ::= BEGIN\n"
        << "IMPORTS OBJECT-TYPE, Integer32 FROM SNMPv2-SMI;\n"
        << module << " OBJECT IDENTIFIER ::= { enterprises " << 50000 + file << " }\n";
    for (int object = 1; object <= kObjectsPerFile; ++object) {
      out << "benchObject" << file << "x" << object << " OBJECT-TYPE\n"
          << "    SYNTAX      Integer32 (0..65535)\n"
          << "    MAX-ACCESS  read-only\n"
          << "    STATUS      current\n"
          << "    DESCRIPTION \"A generated object, number " << object << " of its module.\"\n"
          << "    ::= { " << module << " " << object << " }\n";
      oids.push_back("1.3.6.1.4.1." + std::to_string(50000 + file) + "." +
                     std::to_string(object));
    }
    out << "END\n";
  }

  TCoreFactory factory;
  TTavrixCore core(factory);
  int failures = 0;
  core.GetSystemLog().SetLogObserver([&failures](const TString& text, uint32_t) {
    // The import's failures; the manager's own lines (its stop message) do not count.
    if (text.Find("MIB") >= 0 && text.Find("successfully imported") < 0 &&
        text.Find("MIB parser started") < 0) {
      ++failures;
      std::fprintf(stderr, "%s\n", text.CStr());
    }
  });
  TRefPtr<TMibTree> tree = MakeRef<TMibTree>();
  TTavrixMIBParserThread thread(core.GetClientContext(), *tree);
  TPtrArray<TString> files;
  TFile::FindFiles((root / "mib_parser").c_str(), "*.mib", &files, true);

  const auto importStart = std::chrono::steady_clock::now();
  thread.ProcessQueue(files);
  const double importSeconds = SecondsSince(importStart);

  int ok = 0;
  for (const auto& entry : fs::directory_iterator(root / "mib_parser")) {
    if (entry.path().extension() == ".ok") ++ok;
  }
  const std::uintmax_t fileSize = fs::file_size(root / "tavrixmib.kvb");

  const auto lookupStart = std::chrono::steady_clock::now();
  int found = 0;
  for (int i = 0; i < kLookups; ++i) {
    std::lock_guard hold(tree->GetLock());
    if (tree->FindNode(oids[static_cast<std::size_t>(i) % oids.size()]) != nullptr) ++found;
  }
  const double lookupSeconds = SecondsSince(lookupStart);

  core.Shutdown();
  fs::current_path(fs::temp_directory_path());
  fs::remove_all(root);
  if (failures != 0 || ok != kFiles || found != kLookups || tree->GetCount() < oids.size()) {
    std::fprintf(stderr, "the import did not do the work: %d of %d files, %d of %d found\n", ok,
                 kFiles, found, kLookups);
    return 1;
  }
  std::printf("import of %d files (%zu objects, %zu nodes, tavrixmib.kvb %ju bytes): %.2f s\n",
              kFiles, oids.size(), tree->GetCount(), fileSize, importSeconds);
  std::printf("%d FindNode look-ups under the tree lock: %.3f s, %.0f look-ups/s\n", kLookups,
              lookupSeconds, kLookups / lookupSeconds);
  return 0;
}
