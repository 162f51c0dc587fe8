// What one page's render costs the server in memory, against the page's own size: the agent
// list (agent.list.xsi) at 10,000 agents (1,000 hosts of 10) and the host NOC view
// (object.noc.xsi through the quick login) at 50,000 hosts of one agent each, both rendered by
// a real web server on loopback, and the NOC view's render time at 50,000 hosts.
//
// Memory is the peak of the bytes the process holds from operator new over one request, above
// what it held before (this program counts every allocation of every thread; the resident
// size's peak is kept by the kernel only at unmaps, so it misses short peaks). The page is
// fetched by a client that keeps no copy of it: it counts the rows as the bytes pass. Every
// page is checked to hold all its rows before its figures are printed. Run by hand:
//   cmake --build build/release --target ov_bench_pagememory
//   taskset -c 3 build/release/bench/ov_bench_pagememory [agents hosts runs]
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "ObjectModelBench.h"
#include "core/TOperator.h"
#include "platform/TcpStream.h"
#include "testing/TPageCapture.h"
#include "web/ChunkedBody.h"

namespace {

std::atomic<size_t> g_liveBytes{0};
std::atomic<size_t> g_peakBytes{0};

void* Allocate(size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  const size_t live = g_liveBytes.fetch_add(malloc_usable_size(block)) + malloc_usable_size(block);
  size_t peak = g_peakBytes.load(std::memory_order_relaxed);
  while (live > peak && !g_peakBytes.compare_exchange_weak(peak, live)) {
  }
  return block;
}

void Release(void* block) {
  if (block == nullptr) return;
  g_liveBytes.fetch_sub(malloc_usable_size(block));
  std::free(block);
}

}  // namespace

void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void operator delete(void* block) noexcept { Release(block); }
void operator delete[](void* block) noexcept { Release(block); }
void operator delete(void* block, size_t) noexcept { Release(block); }
void operator delete[](void* block, size_t) noexcept { Release(block); }

namespace {

using namespace ov;
using Clock = std::chrono::steady_clock;

struct TFetched {
  int status = 0;
  size_t bytes = 0;  // the body's
  int rows = 0;      // occurrences of the row marker in the body
  double ms = 0;
};

// GETs the page and reads the answer through a 64 KiB window, counting the marker's
// occurrences (also across reads) and keeping no copy of the body; a chunked body is decoded
// read by read.
TFetched Fetch(uint16_t port, const std::string& url, const std::string& cookie,
               const std::string& marker) {
  TFetched result;
  platform::TcpStream stream;
  const auto timeout = std::chrono::seconds(120);
  const Clock::time_point start = Clock::now();
  if (stream.Connect("127.0.0.1", port, timeout)) return result;
  std::string request = "GET /" + url + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  if (!cookie.empty()) request += "Cookie: sessionid=" + cookie + "\r\n";
  request += "Sec-Fetch-Site: same-origin\r\nConnection: close\r\n\r\n";
  if (stream.SendAll(request, timeout)) return result;
  std::string head;
  std::string tail;  // the body's last bytes that could begin a marker cut by a read
  bool inBody = false;
  bool chunked = false;
  TChunkedReader chunks;
  size_t length = 0;
  std::string data;
  std::vector<char> buffer(64 << 10);
  while (!inBody || (chunked ? !chunks.IsDone() : result.bytes < length)) {
    size_t received = 0;
    if (stream.Receive(buffer.data(), buffer.size(), received, timeout) || received == 0) {
      break;
    }
    std::string_view bytes(buffer.data(), received);
    if (!inBody) {
      head.append(bytes);
      const size_t end = head.find("\r\n\r\n");
      if (end == std::string::npos) continue;
      result.status = std::atoi(head.c_str() + head.find(' ') + 1);
      chunked = head.find("Transfer-Encoding: chunked\r\n") < end;
      const size_t at = head.find("Content-Length: ");
      if (!chunked && (at == std::string::npos || at > end)) break;
      if (!chunked) length = std::strtoul(head.c_str() + at + 16, nullptr, 10);
      head.erase(0, end + 4);
      bytes = head;
      inBody = true;
    }
    data.clear();
    if (chunked) {
      chunks.Feed(bytes, &data);
      if (chunks.IsMalformed()) break;
    } else {
      data.assign(bytes);
    }
    result.bytes += data.size();
    const std::string seen = tail + data;
    for (size_t pos = seen.find(marker); pos != std::string::npos;
         pos = seen.find(marker, pos + 1)) {
      ++result.rows;
    }
    tail = seen.substr(seen.size() - std::min(seen.size(), marker.size() - 1));
  }
  // A body cut off (a chunked one without its end) is no page.
  if (inBody && (chunked ? !chunks.IsDone() : result.bytes < length)) result.status = 0;
  result.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  return result;
}

struct TMeasure {
  TFetched page;
  double peakMiB = 0;
  double cpuMs = 0;  // of the whole process (server and client) over the request
};

// Processor time of every thread so far: on a loaded machine the wall time says more about
// the other work than about the render.
double ProcessCpuMs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

TMeasure Measure(uint16_t port, const std::string& url, const std::string& cookie,
                 const std::string& marker) {
  TMeasure m;
  // The server frees the last page after its client has it all: wait until the heap is
  // quiet, or that free would hide part of this render.
  for (size_t last = g_liveBytes.load() + 1; last != g_liveBytes.load();) {
    last = g_liveBytes.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  const size_t before = g_liveBytes.load();
  g_peakBytes.store(before);
  const double cpuBefore = ProcessCpuMs();
  m.page = Fetch(port, url, cookie, marker);
  m.cpuMs = ProcessCpuMs() - cpuBefore;
  m.peakMiB = static_cast<double>(g_peakBytes.load() - before) / (1024.0 * 1024.0);
  return m;
}

// Runs the page `runs` times, checks each for its rows, and prints the spread.
bool Report(const char* label, uint16_t port, const std::string& url, const std::string& cookie,
            const std::string& marker, int expectedRows, int runs) {
  std::vector<double> peaks;
  std::vector<double> times;
  std::vector<double> cpu;
  size_t bytes = 0;
  for (int i = 0; i < runs; ++i) {
    const TMeasure m = Measure(port, url, cookie, marker);
    if (m.page.status != 200 || m.page.rows != expectedRows) {
      std::printf("%s: status %d, %d rows of %d: not measured\n", label, m.page.status, m.page.rows,
                  expectedRows);
      return false;
    }
    bytes = m.page.bytes;
    peaks.push_back(m.peakMiB);
    times.push_back(m.page.ms);
    cpu.push_back(m.cpuMs);
  }
  std::sort(peaks.begin(), peaks.end());
  std::sort(times.begin(), times.end());
  std::sort(cpu.begin(), cpu.end());
  const double pageMiB = static_cast<double>(bytes) / (1024.0 * 1024.0);
  std::printf(
      "%s: %d rows, page %.1f MiB; render peak %.1f MiB (min %.1f, max %.1f) = %.2f x the "
      "page; time %.0f ms (min %.0f, max %.0f); processor %.0f ms (min %.0f, max %.0f)\n",
      label, expectedRows, pageMiB, peaks[peaks.size() / 2], peaks.front(), peaks.back(),
      peaks[peaks.size() / 2] / pageMiB, times[times.size() / 2], times.front(), times.back(),
      cpu[cpu.size() / 2], cpu.front(), cpu.back());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int agents = argc > 1 ? std::atoi(argv[1]) : 10000;
  const int hosts = argc > 2 ? std::atoi(argv[2]) : 50000;
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
  bool ok = true;
  {
    // The agent list: 1,000 hosts of agents/1,000 agents each.
    const int perHost = std::max(1, agents / 1000);
    TObjectModelBench model("ov_bench_pagememory_list", 10, agents / perHost, perHost);
    auto capture = std::make_unique<TPageCapture>();
    capture->SetKeepVariables(false);
    capture->SetObjectModule(model.module.get());
    const uint32_t rights =
        0x20 | 0x800 | 0x1000 | TOperator::kRightObjectsRead | TOperator::kRightNetworksRead;
    const std::string session = model.LogIn(*capture, "admin", rights);
    ok = !session.empty() &&
         Report("agent.list.xsi", static_cast<uint16_t>(capture->Server().GetPort()),
                "agent.list.xsi", session, "class=\"name agent-name\"", agents / perHost * perHost,
                runs) &&
         ok;
    capture.reset();
  }
  {
    TObjectModelBench model("ov_bench_pagememory_noc", 10, hosts, 1);
    auto capture = std::make_unique<TPageCapture>();
    capture->SetKeepVariables(false);
    capture->SetObjectModule(model.module.get());
    capture->AddOperator("wall", "pw", TOperator::kRightQuickLogin, "KEY");
    ok = Report("object.noc.xsi", static_cast<uint16_t>(capture->Server().GetPort()),
                "autologin.xsi?user=wall&key=KEY&page=3", "", "<th scope=\"row\" class=\"name\"",
                hosts, runs) &&
         ok;
    capture.reset();
  }
  return ok ? 0 : 1;
}
