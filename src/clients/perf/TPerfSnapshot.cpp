#include "clients/perf/TPerfSnapshot.h"

#include <sstream>
#include <string>
#include <utility>

#include "platform/PerfDataLayout.h"
#include "platform/PerfSource.h"

namespace ov {

namespace {

constexpr std::size_t kItemBufferBytes = 256;

bool HasSignature(const std::vector<uint8_t>& block) {
  static const uint8_t kPerf[8] = {'P', 0, 'E', 0, 'R', 0, 'F', 0};
  return block.size() >= 8 && std::equal(kPerf, kPerf + 8, block.begin());
}

}  // namespace

bool TPerfSnapshot::ConvertItemNames(const TString& names, const TPerfHost& host,
                                     TString& items) {
  std::string out;
  if (const uint32_t whole = host.FindIndex(names)) {
    out = std::to_string(whole) + " ";
  } else {
    std::istringstream words(names.Str());
    for (std::string word; std::getline(words, word, ' ');) {
      if (word.empty()) continue;
      const uint32_t index = host.FindIndex(TString(word));
      out += index != 0 ? std::to_string(index) + " " : word + " ";
    }
  }
  if (out.size() >= kItemBufferBytes) out.resize(kItemBufferBytes - 1);
  items = TString(std::move(out));
  return true;
}

bool TPerfSnapshot::Adopt(std::vector<uint8_t> block, TPerfHost* host) {
  Dispose();
  m_host = host;
  using namespace platform;
  if (block.size() < perf_block::kSize || !HasSignature(block)) return false;
  const uint32_t headerLength = LoadU32(block.data() + perf_block::kHeaderLength);
  const uint32_t totalLength = LoadU32(block.data() + perf_block::kTotalByteLength);
  // The header must hold its fixed part and the block must hold what it says it holds.
  if (headerLength < perf_block::kSize || totalLength < headerLength ||
      totalLength > block.size()) {
    return false;
  }
  block.resize(totalLength);
  m_block = std::move(block);
  return true;
}

bool TPerfSnapshot::Take(const TString& names, TPerfHost* host, const TString& hostName) {
  Dispose();
  m_tries = 0;
  m_host = host;
  if (host == nullptr || host->GetSource() == nullptr) return false;
  TString items;
  if (!ConvertItemNames(names, *host, items)) return false;
  std::vector<uint8_t> buffer;
  while (m_tries < kMaxTries) {
    ++m_tries;
    uint32_t size = 0;
    const uint32_t result = host->GetSource()->QueryData(hostName.Str(), items.Str(), buffer, size);
    if (result == platform::kPerfSuccess) {
      if (size > buffer.size()) return false;
      buffer.resize(size);
      return Adopt(std::move(buffer), host);
    }
    if (result != platform::kPerfMoreData) return false;
    const std::size_t grown = (size > buffer.size() ? size : buffer.size()) + 4096;
    if (grown > kMaxBlockBytes) return false;
    buffer.assign(grown, 0);
  }
  return false;
}

void TPerfSnapshot::Dispose() {
  m_block.clear();
  m_block.shrink_to_fit();
}

uint32_t TPerfSnapshot::GetObjectCount() const {
  return m_block.empty() ? 0 : platform::LoadU32(m_block.data() + platform::perf_block::kNumObjectTypes);
}

std::size_t TPerfSnapshot::GetFirstObjectOffset() const {
  return m_block.empty() ? 0 : platform::LoadU32(m_block.data() + platform::perf_block::kHeaderLength);
}

int64_t TPerfSnapshot::GetPerfTime() const {
  return m_block.empty() ? 0
                         : static_cast<int64_t>(platform::LoadU64(m_block.data() + platform::perf_block::kPerfTime));
}

int64_t TPerfSnapshot::GetPerfFreq() const {
  return m_block.empty() ? 0
                         : static_cast<int64_t>(platform::LoadU64(m_block.data() + platform::perf_block::kPerfFreq));
}

int64_t TPerfSnapshot::GetPerfTime100nSec() const {
  return m_block.empty() ? 0
                         : static_cast<int64_t>(
                               platform::LoadU64(m_block.data() + platform::perf_block::kPerfTime100nSec));
}

}  // namespace ov
