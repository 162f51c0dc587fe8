// The file agent's Unix side apart from the connection: the listing command for a path and
// the reading of size and time from what "ls -l --full-time" printed, so that both can be
// tested and fuzzed on text alone. The output comes from a remote host and is not trusted:
// any length, any bytes. Thread-safe (pure functions).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ov {

// "ls -l --full-time -- '<path>'": the path as one single-quoted shell word (foundation's
// QuoteForShell), and "--" keeps a path that begins with "-" from being read as an option.
std::string FileListingCommand(std::string_view path);

// What a listing tells of the file.
struct TFileListing {
  uint64_t size = 0;
  // Words 7, 6 and 9 joined (time, date, first word of the name): what the agent compares.
  std::string timeText;
};

// Reads the listing of `path`: the output holds the path (without case), has at least nine
// words (runs of blanks, tabs, CR and LF separate them) and a decimal number of at most 20
// digits as word 5. False for anything else (an error message, a listing of another file).
bool ParseFileListing(std::string_view output, std::string_view path, TFileListing& listing);

}  // namespace ov
