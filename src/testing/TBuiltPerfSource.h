// TBuiltPerfSource: a performance source that serves what a test gives it: a counter-name
// index, and blocks (made with platform::PerfBlockBuilder, or damaged by hand) served in
// order, the last one again and again. It can answer "more data" a number of times before
// each block, refuse hosts it does not know, and answer share connections with a set code.
// Counts the calls. Thread-safe.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/PerfBlockBuilder.h"
#include "platform/PerfSource.h"

namespace ov {

class TBuiltPerfSource : public platform::PerfSource {
 public:
  // (index, name) pairs of the counter-name index.
  void SetCounterNames(const std::vector<std::pair<uint32_t, std::string>>& names) {
    std::vector<uint8_t> text = platform::BuildCounterNameText(names);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_names = std::move(text);
  }
  // Only these hosts are served (all while none is given); others get kPerfBadNetPath.
  void AddHost(const std::string& host) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_hosts.insert(host);
  }
  void QueueBlock(std::vector<uint8_t> block) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_blocks.push_back(std::move(block));
  }
  // Before each block, this many "more data" answers; reportSize false reports no size.
  void SetMoreDataAnswers(int count, bool reportSize = true) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_moreData = count;
    m_reportSize = reportSize;
  }
  // Every query answers this code (0: serve blocks).
  void SetQueryResult(uint32_t result) { m_queryResult.store(result); }
  void SetConnectResult(int32_t result) { m_connectResult.store(result); }

  int GetNameLoads() const { return m_nameLoads.load(); }
  int GetQueries() const { return m_queries.load(); }
  int GetConnects() const { return m_connects.load(); }
  std::string GetLastItems() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastItems;
  }

  int32_t ConnectShare(const std::string&, const std::string&, const std::string&) override {
    ++m_connects;
    return m_connectResult.load();
  }
  uint32_t LoadCounterNames(const std::string& host, std::vector<uint8_t>& text) override {
    ++m_nameLoads;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!Serves(host)) return platform::kPerfBadNetPath;
    text = m_names;
    return platform::kPerfSuccess;
  }
  uint32_t QueryData(const std::string& host, const std::string& items,
                     std::vector<uint8_t>& buffer, uint32_t& size) override {
    ++m_queries;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lastItems = items;
    size = 0;
    if (!Serves(host)) return platform::kPerfBadNetPath;
    if (m_queryResult.load() != 0) return m_queryResult.load();
    if (m_blocks.empty()) return 2;  // no such value
    const std::vector<uint8_t>& block = m_blocks.front();
    if (m_moreDataLeft < 0) m_moreDataLeft = m_moreData;
    if (m_moreDataLeft > 0 || buffer.size() < block.size()) {
      if (m_moreDataLeft > 0) --m_moreDataLeft;
      size = m_reportSize ? static_cast<uint32_t>(block.size()) : 0;
      return platform::kPerfMoreData;
    }
    std::copy(block.begin(), block.end(), buffer.begin());
    size = static_cast<uint32_t>(block.size());
    if (m_blocks.size() > 1) m_blocks.pop_front();
    m_moreDataLeft = -1;
    return platform::kPerfSuccess;
  }

 private:
  bool Serves(const std::string& host) const { return m_hosts.empty() || m_hosts.count(host) != 0; }

  mutable std::mutex m_mutex;
  std::vector<uint8_t> m_names;
  std::set<std::string> m_hosts;
  std::deque<std::vector<uint8_t>> m_blocks;
  int m_moreData = 0;
  int m_moreDataLeft = -1;
  bool m_reportSize = true;
  std::string m_lastItems;
  std::atomic<uint32_t> m_queryResult{0};
  std::atomic<int32_t> m_connectResult{0};
  std::atomic<int> m_nameLoads{0};
  std::atomic<int> m_queries{0};
  std::atomic<int> m_connects{0};
};

}  // namespace ov
