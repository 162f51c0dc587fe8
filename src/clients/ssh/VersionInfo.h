// The parts of an SSH identification line ("SSH-protoversion-softwareversion comments"), and
// the rules for this end's own line. A value; thread-safe to copy.
#pragma once

#include <string>

namespace ov::SSH {

class VersionInfo {
 public:
  // The library's own software version in the identification line.
  static constexpr const char* kSoftwareVersion = "1.29";
  // With the CR LF the sender adds, the line stays within the 255 characters peers accept.
  static constexpr std::size_t kMaxLineLength = 253;

  VersionInfo() = default;
  VersionInfo(std::string protoversion, std::string softwareversion, std::string comments,
              std::string line)
      : protoversion(std::move(protoversion)),
        softwareversion(std::move(softwareversion)),
        comments(std::move(comments)),
        line(std::move(line)) {}

  // This end's identification for an application name: printable ASCII only, not blank, and
  // short enough for the line limit; raises SSH::Err (invalid data format) otherwise.
  static VersionInfo FromAppName(const std::string& appNameAndVersion);

  // Splits a received line (without its line ending) that begins with "SSH-"; missing parts
  // stay empty.
  static VersionInfo Parse(const std::string& line);

  std::string protoversion;
  std::string softwareversion;
  std::string comments;
  // The whole line without CR LF: what the exchange hash covers.
  std::string line;
};

}  // namespace ov::SSH
