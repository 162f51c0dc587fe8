// Where performance data comes from, in place of the share connection and the performance
// registry of a host: the counter-name index ("Counter 009": zero-terminated pairs of a
// decimal index and a name, ended by an empty string) and data blocks in the layout of
// PerfDataLayout.h. An abstract class handed to its users by constructor: LocalPerfSource
// serves this machine; tests hand in sources that serve crafted blocks. Implementations are
// callable from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ov::platform {

// The answers of the calls below, numbered as the calls they stand in for number them.
inline constexpr uint32_t kPerfSuccess = 0;
inline constexpr uint32_t kPerfMoreData = 234;       // the buffer is too small
inline constexpr uint32_t kPerfBadNetPath = 53;      // no such host (here: not this one)
inline constexpr int32_t kPerfLogonFailure = 1326;  // wrong user name or password

// What callers report for a host whose performance data cannot be read here.
inline constexpr char kRemotePerfDataNotSupported[] =
    "Performance data of remote hosts is not supported on this platform";

class PerfSource {
 public:
  virtual ~PerfSource() = default;

  // Connects to the host's share with the account: 0, or an error number (kPerfLogonFailure
  // for a wrong user name or password).
  virtual int32_t ConnectShare(const std::string& host, const std::string& user,
                               const std::string& password) = 0;
  // The host's counter-name index into `text`; kPerfSuccess or an error number.
  virtual uint32_t LoadCounterNames(const std::string& host, std::vector<uint8_t>& text) = 0;
  // The data of the objects named by `items` (decimal indexes and words, each followed by a
  // blank) into `buffer`, whose size is what may be written. kPerfSuccess with `size` the
  // bytes written; kPerfMoreData when the buffer is too small, with `size` the bytes needed
  // when known (else 0); another error number otherwise.
  virtual uint32_t QueryData(const std::string& host, const std::string& items,
                             std::vector<uint8_t>& buffer, uint32_t& size) = 0;
};

}  // namespace ov::platform
