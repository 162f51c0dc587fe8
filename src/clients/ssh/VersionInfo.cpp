#include "clients/ssh/VersionInfo.h"

#include "clients/ssh/SshError.h"

namespace ov::SSH {

namespace {

[[noreturn]] void Invalid(const char* text) {
  throw Err(CryptoPP::Exception::INVALID_DATA_FORMAT, text);
}

}  // namespace

VersionInfo VersionInfo::FromAppName(const std::string& appNameAndVersion) {
  for (const char c : appNameAndVersion) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte > 0x7E) Invalid("appNameAndVersion contains invalid characters");
  }
  const std::size_t first = appNameAndVersion.find_first_not_of(' ');
  if (first == std::string::npos) Invalid("appNameAndVersion must not be empty");
  const std::size_t last = appNameAndVersion.find_last_not_of(' ');
  const std::string name = appNameAndVersion.substr(first, last - first + 1);
  VersionInfo info;
  info.protoversion = "2.0";
  info.softwareversion = kSoftwareVersion;
  info.comments = "sshlib: " + name;
  info.line = "SSH-" + info.protoversion + "-" + info.softwareversion + " " + info.comments;
  if (info.line.size() > kMaxLineLength) Invalid("appNameAndVersion is too large");
  return info;
}

VersionInfo VersionInfo::Parse(const std::string& line) {
  VersionInfo info;
  info.line = line;
  const std::string rest = line.substr(line.compare(0, 4, "SSH-") == 0 ? 4 : 0);
  const std::size_t hyphen = rest.find('-');
  info.protoversion = rest.substr(0, hyphen);
  if (hyphen == std::string::npos) return info;
  const std::size_t blank = rest.find(' ', hyphen + 1);
  info.softwareversion = rest.substr(hyphen + 1, blank == std::string::npos
                                                      ? std::string::npos
                                                      : blank - hyphen - 1);
  if (blank != std::string::npos) info.comments = rest.substr(blank + 1);
  return info;
}

}  // namespace ov::SSH
