// Reads arbitrary bytes as an event store file (a file damaged by a crash or written by another
// program) and appends to it: reading must stop at the first incomplete record, the range must
// agree with what was read, and an append must give a readable log whose newest record is the
// one appended, numbered after the newest record that was there.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/EventStore.h"

namespace {

const std::string& Folder() {
  static const std::string folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "ovevtfuzzXXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) __builtin_trap();
    return pattern;
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace ov::platform;
  const std::string& folder = Folder();
  {
    std::ofstream out(folder + "/fuzz.evt", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  std::vector<EventRecord> records;
  if (ReadEventRecords(folder, "fuzz", &records)) __builtin_trap();
  std::uint32_t oldest = 0;
  std::uint32_t count = 0;
  if (GetEventLogRange(folder, "fuzz", &oldest, &count)) __builtin_trap();
  if (count != records.size()) __builtin_trap();
  if (count != 0 && oldest != records.back().recordNumber) __builtin_trap();

  EventRecord added;
  added.eventType = 4;
  added.eventId = 0x40000000;
  added.source = "Fuzz";
  added.message = "appended";
  if (AppendEventRecord(folder, "fuzz", &added)) __builtin_trap();
  const std::uint32_t expected = records.empty() ? 1 : records.front().recordNumber + 1;
  if (added.recordNumber != expected) __builtin_trap();
  std::vector<EventRecord> after;
  if (ReadEventRecords(folder, "fuzz", &after)) __builtin_trap();
  if (after.empty() || after.front().recordNumber != expected ||
      after.front().message != "appended") {
    __builtin_trap();
  }
  return 0;
}
