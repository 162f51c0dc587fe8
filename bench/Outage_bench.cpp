// An outage against the running test road: 10,000 hosts with ten TCP agents each (100,000
// agents, a 60-s interval), first all answering, then with a share of the hosts silent (a
// firewall that drops), then answering again; for each phase the threads of this process at
// any moment, its resident memory, and the share of the due agents of answering hosts that
// were tested within one second of the tick that found them due.
//
// Everything happens in a network namespace of its own (TNetworkLab): 10.88.0.0/16 is local
// there, one child process (on a processor of its own when asked; four threads) listens on the
// ten ports on every address of it and speaks just enough of each protocol for the kind's test to pass; an
// nft set of addresses whose packets are dropped makes hosts silent. The listeners note the
// moment each test reached them (the client's last step: QUIT, LOGOUT, the request, or its
// close) in memory shared with this process; the lateness of a test is that moment against
// the tick that found the agent due (its last test's end plus the interval plus a second, the
// manager's own rule). A test that did not come at all counts as late. A phase fails the run
// unless the listeners saw nearly every test the answering agents owed in it (the real work).
//
// Resident memory is this process's without the shared pages of those notes (VmRSS less
// RssShmem). Threads count every thread of this process, the benchmark's own two (the ticks,
// the sampler) included. The ticks come every `tick` ms as the manager's tick thread gives
// them (5 s by default).
//
// Run by hand, as root, pinned (the server's side and the listeners on processors apart):
//   taskset -c 2-5 build/release/bench/ov_bench_outage [--hosts 10000] [--shares 5,30]
//     [--phase 120] [--recover 60] [--tick 5000] [--listener-cpus 6-7] [--named 0] [--interval 60]
//     [--trim 0] [--listeners 4] [--trace 0] [--breakdown 0] [--leave 0]
// --trace 1 prints a line per tick (the tests under way as it began, then the queue and the
// connects ahead as it ended); --breakdown 1 where the memory is at each phase's end (the
// heap's bytes in use and free, per arena, the resident pages by kind of mapping, and the
// tests under way). --leave 1 ends the process after the last phase without taking the
// manager down, so that a heap profiler (heaptrack) reports what it held then as leaked.
// --trim S returns the heap's free memory to the system (malloc_trim) every S seconds, for
// comparing the allocator's settings (MALLOC_ARENA_MAX and the like come from the
// environment).
// --named P gives P % of the hosts a name (resolved through the lab's own /etc/hosts) in
// place of their address.
#include <arpa/inet.h>
#include <fcntl.h>
#include <malloc.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "BenchCpu.h"
#include "agents/BuiltAgentClasses.h"
#include "agents/TFTPPlugin.h"
#include "agents/THTTPPlugin.h"
#include "agents/TICAPlugin.h"
#include "agents/TIMAP4Plugin.h"
#include "agents/TNNTPPlugin.h"
#include "agents/TPOP3Plugin.h"
#include "agents/TRDPPlugin.h"
#include "agents/TSMTPPlugin.h"
#include "agents/TTelnetPlugin.h"
#include "core/TCoreFactory.h"
#include "core/TModel.h"
#include "core/TNetwork.h"
#include "core/TTavrixCore.h"
#include "core/TTavrixObject.h"
#include "core/TTestRoad.h"
#include "foundation/TClassRegistry.h"
#include "foundation/TWriteGuard.h"
#include "platform/ChildProcess.h"
#include "platform/CurlTransfers.h"
#include "platform/FileSystem.h"
#include "platform/Thread.h"
#include "testing/TNetworkLab.h"

namespace ov {
namespace {

using namespace std::chrono_literals;

constexpr int kHostsPerBlock = 250;  // 10.88.<block>.<1..250>

// What a listener does on a port: the greeting it sends at once, the line (or request end)
// that is the client's last step, and the reply to it before it closes.
struct TKind {
  const char* name;
  uint16_t port;
  const char* greeting;  // sent at accept; null: none
  const char* last;      // the client's last step; null: its close is
  const char* reply;     // sent on the last step, then closed
};

const TKind kKinds[] = {
    {"RDP", 3389, nullptr, nullptr, nullptr},
    {"ICA", 1494, nullptr, nullptr, nullptr},
    {"Telnet", 23, "\xff\xfd\x18", nullptr, nullptr},
    {"SMTP", 25, "220 bench ESMTP\r\n", "QUIT", "221 bye\r\n"},
    {"SMTP submission", 587, "220 bench ESMTP\r\n", "QUIT", "221 bye\r\n"},
    {"POP3", 110, "+OK ready\r\n", "QUIT", "+OK bye\r\n"},
    {"IMAP4", 143, "* OK ready\r\n", "LOGOUT", "* BYE\r\na3 OK done\r\n"},
    {"NNTP", 119, "200 ready\r\n", "QUIT", "205 bye\r\n"},
    {"FTP", 21, "220 ready\r\n", nullptr, nullptr},
    {"HTTP", 80, nullptr, "\r\n\r\n",
     "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok"},
};
constexpr int kKindCount = static_cast<int>(std::size(kKinds));

std::string HostAddress(int host) {
  return "10.88." + std::to_string(host / kHostsPerBlock) + "." +
         std::to_string(host % kHostsPerBlock + 1);
}
std::string HostName(int host) { return "bench-h" + std::to_string(host); }

double WallNow() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Pins the calling process to the processors first..last.
void PinTo(int first, int last) {
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int cpu = first; cpu <= last; ++cpu) CPU_SET(cpu, &set);
  ::sched_setaffinity(0, sizeof(set), &set);
}

// ---- The listeners' notes, shared with their process ----

struct TNote {
  uint32_t agent;
  double at;  // wall seconds
};
struct TNotes {
  std::atomic<uint64_t> count;
  std::atomic<uint64_t> accepted;
  std::atomic<uint64_t> unknown;  // connections to no agent's address and port
  TNote notes[1];
};
constexpr size_t kNoteCapacity = 4'000'000;

TNotes* MakeNotes() {
  const size_t bytes = sizeof(TNotes) + sizeof(TNote) * kNoteCapacity;
  void* shared = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) return nullptr;
  auto* notes = static_cast<TNotes*>(shared);
  new (&notes->count) std::atomic<uint64_t>(0);
  new (&notes->accepted) std::atomic<uint64_t>(0);
  new (&notes->unknown) std::atomic<uint64_t>(0);
  return notes;
}

// The listeners' process: one epoll thread over the ten ports (bound to every address) and
// their connections. Ends with its parent.
struct TConnection {
  uint32_t agent = 0;
  int kind = 0;
  bool noted = false;
  std::string received;
};

void Note(TNotes& notes, TConnection& connection) {
  if (connection.noted) return;
  connection.noted = true;
  const uint64_t at = notes.count.fetch_add(1);
  if (at < kNoteCapacity) notes.notes[at] = {connection.agent, WallNow()};
}

// One listening thread: its own epoll and its own sockets on the ten ports (SO_REUSEPORT
// spreads the connections over the threads), so that a loaded machine's scheduling delays
// of one thread do not stand between every test and its answer.
void Listen(TNotes& notes, int hosts, int readyPipe);

[[noreturn]] void RunListeners(TNotes& notes, int hosts, int threads, int readyPipe) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  rlimit files{};
  ::getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &files);
  std::vector<std::thread> others;
  for (int t = 1; t < threads; ++t) {
    others.emplace_back([&notes, hosts] { Listen(notes, hosts, -1); });
  }
  Listen(notes, hosts, readyPipe);
  ::_exit(0);
}

void Listen(TNotes& notes, int hosts, int readyPipe) {
  const int epoll = ::epoll_create1(0);
  std::unordered_map<int, int> listenKind;
  for (int k = 0; k < kKindCount; ++k) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof(on));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(kKinds[k].port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(fd, 4096) != 0) {
      ::_exit(1);
    }
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    ::epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event);
    listenKind[fd] = k;
  }
  // The other threads bind within microseconds; a connect before they have only finds fewer
  // sockets.
  if (readyPipe >= 0) {
    const char ready = 1;
    (void)!::write(readyPipe, &ready, 1);
    ::close(readyPipe);
  }
  std::unordered_map<int, TConnection> connections;
  epoll_event events[256];
  char buffer[4096];
  auto close = [&](int fd) {
    connections.erase(fd);
    ::close(fd);
  };
  for (;;) {
    const int count = ::epoll_wait(epoll, events, 256, -1);
    for (int e = 0; e < count; ++e) {
      const int fd = events[e].data.fd;
      if (auto listening = listenKind.find(fd); listening != listenKind.end()) {
        for (;;) {
          const int peer = ::accept4(fd, nullptr, nullptr, SOCK_NONBLOCK);
          if (peer < 0) break;
          notes.accepted.fetch_add(1);
          sockaddr_in local{};
          socklen_t length = sizeof(local);
          ::getsockname(peer, reinterpret_cast<sockaddr*>(&local), &length);
          const uint32_t address = ntohl(local.sin_addr.s_addr);
          const int block = static_cast<int>((address >> 8) & 0xFF);
          const int last = static_cast<int>(address & 0xFF);
          const int host = block * kHostsPerBlock + last - 1;
          if ((address >> 16) != 0x0A58 || last < 1 || last > kHostsPerBlock || host >= hosts) {
            notes.unknown.fetch_add(1);
            ::close(peer);
            continue;
          }
          TConnection& connection = connections[peer];
          connection = TConnection{};
          connection.kind = listening->second;
          connection.agent = static_cast<uint32_t>(host * kKindCount + listening->second);
          if (const char* greeting = kKinds[connection.kind].greeting) {
            (void)!::send(peer, greeting, std::strlen(greeting), MSG_NOSIGNAL);
          }
          epoll_event event{};
          event.events = EPOLLIN | EPOLLRDHUP;
          event.data.fd = peer;
          ::epoll_ctl(epoll, EPOLL_CTL_ADD, peer, &event);
        }
        continue;
      }
      auto found = connections.find(fd);
      if (found == connections.end()) continue;
      TConnection& connection = found->second;
      const TKind& kind = kKinds[connection.kind];
      bool closed = false;
      for (;;) {
        const ssize_t got = ::recv(fd, buffer, sizeof(buffer), 0);
        if (got > 0) {
          if (connection.received.size() < 65536) connection.received.append(buffer, got);
          continue;
        }
        closed = got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        break;
      }
      if (kind.last != nullptr && !connection.noted &&
          connection.received.find(kind.last) != std::string::npos) {
        Note(notes, connection);
        (void)!::send(fd, kind.reply, std::strlen(kind.reply), MSG_NOSIGNAL);
        close(fd);
        continue;
      }
      if (closed) {
        Note(notes, connection);
        close(fd);
      }
    }
  }
}

// ---- The manager's write-backs, seen through its state observer ----

// Each regular test's end as the manager wrote it back: the agent, the last test time it set
// (from which it counts the next due time), the wall moment, and whether the test passed.
struct TWriteBack {
  uint32_t agent;
  uint32_t lastTest;
  double at;
  bool passed;
};
// Kept in a shared mapping, as the notes are, so that the resident figure (which leaves the
// shared pages out) does not count them.
struct TWriteBacks {
  std::atomic<uint64_t> count;
  TWriteBack entries[1];
  void Add(const TWriteBack& entry) {
    const uint64_t at = count.fetch_add(1, std::memory_order_relaxed);
    if (at < kNoteCapacity) entries[at] = entry;
  }
};

TWriteBacks* MakeWriteBacks() {
  const size_t bytes = sizeof(TWriteBacks) + sizeof(TWriteBack) * kNoteCapacity;
  void* shared = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) return nullptr;
  auto* backs = static_cast<TWriteBacks*>(shared);
  new (&backs->count) std::atomic<uint64_t>(0);
  return backs;
}

// ---- This process's figures, sampled ----

struct TProcessSample {
  long threads = 0;
  long residentKiB = 0;  // VmRSS less RssShmem
};

TProcessSample ReadSample() {
  TProcessSample sample;
  const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return sample;
  char text[8192];
  const ssize_t length = ::read(fd, text, sizeof(text) - 1);
  ::close(fd);
  if (length <= 0) return sample;
  text[length] = '\0';
  auto field = [&text](const char* name) -> long {
    const char* at = std::strstr(text, name);
    return at != nullptr ? std::strtol(at + std::strlen(name), nullptr, 10) : 0;
  };
  sample.threads = field("Threads:");
  sample.residentKiB = field("VmRSS:") - field("RssShmem:");
  return sample;
}

// Where the resident memory is, at a phase's end: the heap's bytes in use and free (all of
// glibc's arenas, mallinfo2, and per arena from malloc_info), and the resident pages by kind
// of mapping (smaps): the main arena's [heap], the other arenas' heaps (64-MiB aligned), thread
// stacks (behind a guard page), other anonymous mappings (large blocks, another allocator's
// regions, libraries' own), and files (code, data of the libraries).
struct TArenaUse {
  long systemKiB = 0;
  long freeKiB = 0;
};

std::vector<TArenaUse> ReadArenas() {
  std::vector<TArenaUse> arenas;
  char* text = nullptr;
  size_t length = 0;
  FILE* out = ::open_memstream(&text, &length);
  if (out == nullptr) return arenas;
  ::malloc_info(0, out);
  std::fclose(out);
  const std::string info(text, length);
  std::free(text);
  auto number = [&info](size_t from, const char* key, size_t end) -> long {
    const size_t at = info.find(key, from);
    if (at == std::string::npos || at > end) return 0;
    return std::strtol(info.c_str() + at + std::strlen(key), nullptr, 10) / 1024;
  };
  for (size_t at = info.find("<heap nr="); at != std::string::npos;
       at = info.find("<heap nr=", at + 1)) {
    const size_t end = info.find("</heap>", at);
    if (end == std::string::npos) break;
    TArenaUse arena;
    // The fast bins' free chunks and the others': count first, then size.
    for (const char* type : {"<total type=\"fast\"", "<total type=\"rest\""}) {
      const size_t total = info.find(type, at);
      if (total != std::string::npos && total < end) arena.freeKiB += number(total, "size=\"", end);
    }
    arena.systemKiB = number(at, "<system type=\"current\" size=\"", end);
    arenas.push_back(arena);
  }
  return arenas;
}

void PrintMemoryBreakdown(const char* phase) {
  const struct mallinfo2 heap = ::mallinfo2();
  long heapMain = 0, arenas = 0, stacks = 0, anonymous = 0, files = 0;
  if (FILE* smaps = std::fopen("/proc/self/smaps", "re")) {
    char line[512];
    unsigned long lastGuardEnd = 0;
    int kind = 0;  // 0 heap, 1 arena, 2 stack, 3 anonymous, 4 file
    bool shared = false;
    while (std::fgets(line, sizeof(line), smaps) != nullptr) {
      unsigned long from = 0, to = 0;
      char perms[8] = {};
      // A mapping's line ("from-to perms offset device inode path"); its fields follow.
      if (std::sscanf(line, "%lx-%lx %7s", &from, &to, perms) == 3 &&
          std::strchr(line, ':') > std::strchr(line, ' ')) {
        const char* path = std::strchr(line, '/');
        shared = perms[3] == 's';
        if (std::strstr(line, "[heap]") != nullptr) {
          kind = 0;
        } else if (path != nullptr || std::strchr(line, '[') != nullptr) {
          kind = 4;
        } else if (from == lastGuardEnd) {
          kind = 2;
        } else if (from % (64ul << 20) == 0) {
          kind = 1;
        } else {
          kind = 3;
        }
        if (std::strcmp(perms, "---p") == 0 && to - from == 4096) lastGuardEnd = to;
        continue;
      }
      long kib = 0;
      if (!shared && std::sscanf(line, "Rss: %ld kB", &kib) == 1) {
        long* into[] = {&heapMain, &arenas, &stacks, &anonymous, &files};
        *into[kind] += kib;
      }
    }
    std::fclose(smaps);
  }
  const std::vector<TArenaUse> perArena = ReadArenas();
  std::printf("    memory at the end of %s: heap in use %.1f MiB, free in the heap %.1f MiB (of %.1f "
              "MiB in %zu arenas, top pad %.1f MiB), large blocks %.1f MiB; resident: main heap "
              "%.1f, other arenas %.1f, thread stacks %.1f, other anonymous %.1f, files %.1f MiB\n",
              phase, static_cast<double>(heap.uordblks) / 1048576.0,
              static_cast<double>(heap.fordblks) / 1048576.0,
              static_cast<double>(heap.arena) / 1048576.0, perArena.size(),
              static_cast<double>(heap.keepcost) / 1048576.0,
              static_cast<double>(heap.hblkhd) / 1048576.0, heapMain / 1024.0, arenas / 1024.0,
              stacks / 1024.0, anonymous / 1024.0, files / 1024.0);
  std::string line;
  for (size_t a = 0; a < perArena.size(); ++a) {
    char part[64];
    std::snprintf(part, sizeof(part), " #%zu %.0f/%.0f", a, perArena[a].systemKiB / 1024.0,
                  perArena[a].freeKiB / 1024.0);
    line += part;
  }
  std::printf("    arenas (MiB held/free):%s\n", line.c_str());
}

struct TPhase {
  std::string name;
  int silentPercent = 0;  // the share of hosts silent during the phase
  bool measured = true;   // the warm-up is not
  double start = 0;
  double end = 0;
  double cpu = 0;  // seconds of CPU over the phase
  std::atomic<long> maxThreads{0};
  std::atomic<long> maxResidentKiB{0};
  std::atomic<long> endResidentKiB{0};
  std::atomic<long> maxQueued{0};
  long workerPeak = 0;
  // From the notes and the write-backs, after the run.
  long due = 0;
  long onTime = 0;
  long missing = 0;
  long notes = 0;
  long estimateDue = 0;  // the same from the notes alone
  long estimateOnTime = 0;
  std::array<long, kKindCount> kindDue{};  // due and on time by kind
  std::array<long, kKindCount> kindOnTime{};
  std::vector<double> lateness;  // seconds from the tick that found a test due to its note
  std::vector<double> periods;   // seconds between an agent's notes
  std::atomic<long> mostTickMicros{0};  // the longest tick
};

template <typename T>
void RaiseTo(std::atomic<T>& most, T value) {
  T seen = most.load();
  while (value > seen && !most.compare_exchange_weak(seen, value)) {
  }
}

struct TOptions {
  int hosts = 10000;
  int interval = 60;  // seconds between an agent's tests
  std::vector<int> shares = {5, 30};
  int phaseSeconds = 120;
  int recoverSeconds = 60;
  int tickMs = 5000;
  int listenerCpu = -1;  // the listeners' processors, first and last (-1: the process's own)
  int listenerLastCpu = -1;
  int namedPercent = 0;
  int trimSeconds = 0;  // malloc_trim every so many seconds (0: never)
  bool breakdown = false;  // where the resident memory is, at each phase's end
  bool leave = false;      // ends the process after the phases, the manager still whole
  int listenerThreads = 4;
  bool trace = false;  // a line per tick on stderr: notes, write-backs, queue, connects ahead
};

TOptions ParseOptions(int argc, char** argv) {
  TOptions options;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view name = argv[i];
    const char* value = argv[i + 1];
    if (name == "--hosts") {
      options.hosts = std::atoi(value);
    } else if (name == "--shares") {
      options.shares.clear();
      for (const char* at = value; *at != '\0';) {
        char* end = nullptr;
        options.shares.push_back(static_cast<int>(std::strtol(at, &end, 10)));
        at = *end == ',' ? end + 1 : end;
        if (end == at && *at != '\0') break;
      }
    } else if (name == "--interval") {
      options.interval = std::atoi(value);
    } else if (name == "--phase") {
      options.phaseSeconds = std::atoi(value);
    } else if (name == "--recover") {
      options.recoverSeconds = std::atoi(value);
    } else if (name == "--tick") {
      options.tickMs = std::atoi(value);
    } else if (name == "--listener-cpus") {
      char* end = nullptr;
      options.listenerCpu = static_cast<int>(std::strtol(value, &end, 10));
      options.listenerLastCpu =
          *end == '-' ? static_cast<int>(std::strtol(end + 1, nullptr, 10)) : options.listenerCpu;
    } else if (name == "--named") {
      options.namedPercent = std::atoi(value);
    } else if (name == "--listeners") {
      options.listenerThreads = std::max(1, std::atoi(value));
    } else if (name == "--leave") {
      options.leave = std::atoi(value) != 0;
    } else if (name == "--breakdown") {
      options.breakdown = std::atoi(value) != 0;
    } else if (name == "--trace") {
      options.trace = std::atoi(value) != 0;
    } else if (name == "--trim") {
      options.trimSeconds = std::atoi(value);
    }
  }
  return options;
}

// Host h is silent at a share of s % when h % 100 < s (spread over the due times), named at
// a share of n % when (h * 37) % 100 < n (spread over the silent and the answering ones).
bool IsSilent(int host, int percent) { return host % 100 < percent; }
bool IsNamed(int host, int percent) { return (host * 37) % 100 < percent; }

std::unique_ptr<TTavrixPlugin> MakeAgent(int kind) {
  switch (kind) {
    case 0: return std::make_unique<TRDPPlugin>();
    case 1: return std::make_unique<TICAPlugin>();
    case 2: return std::make_unique<TTelnetPlugin>();
    case 3:
    case 4: return std::make_unique<TSMTPPlugin>();
    case 5: return std::make_unique<TPOP3Plugin>();
    case 6: return std::make_unique<TIMAP4Plugin>();
    case 7: return std::make_unique<TNNTPPlugin>();
    case 8: return std::make_unique<TFTPPlugin>();
    default: {
      auto http = std::make_unique<THTTPPlugin>();
      http->SetPage("/");
      return http;
    }
  }
}

bool SetSilent(TNetworkLab& lab, const TOptions& options, int percent, std::string& error) {
  if (!lab.Run({"nft", "flush", "set", "inet", "ovbench", "silent"})) {
    error = lab.Error();
    return false;
  }
  if (percent <= 0) return true;
  std::string elements;
  for (int h = 0; h < options.hosts; ++h) {
    if (!IsSilent(h, percent)) continue;
    if (!elements.empty()) elements += ", ";
    elements += HostAddress(h);
  }
  const std::string path = "/tmp/ov_bench_outage_" + std::to_string(::getpid()) + ".nft";
  const std::string rules = "add element inet ovbench silent { " + elements + " }\n";
  if (platform::FileSystem::Real().WriteFile(
          path, std::vector<std::uint8_t>(rules.begin(), rules.end()), 0600)) {
    error = "cannot write " + path;
    return false;
  }
  const bool ok = lab.Run({"nft", "-f", path});
  ::unlink(path.c_str());
  if (!ok) error = lab.Error();
  return ok;
}

// A share of the values at or below which `part` of them lie (0 when there are none).
double Quantile(std::vector<double>& values, double part) {
  if (values.empty()) return 0;
  const auto at = static_cast<size_t>(part * static_cast<double>(values.size() - 1));
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(at), values.end());
  return values[at];
}

// The lateness analysis. The due time of each test is the manager's own: the last test time
// its write-back set, plus the interval, plus a second; the tick that found it due is the
// first one at or after that second, and the test is on time when the listeners saw it
// (its first note after that write-back) within a second of that tick. Beside it the
// estimate from the notes alone (the note's second in place of the written-back one), which
// is a second early whenever a test's write-back falls in the second after its note.
void Analyse(const TNotes& shared, const TWriteBacks& writeBacks, const TOptions& options,
             const std::vector<double>& ticks, std::vector<std::unique_ptr<TPhase>>& phases) {
  const uint64_t count = std::min<uint64_t>(shared.count.load(), kNoteCapacity);
  std::vector<TNote> notes(shared.notes, shared.notes + count);
  std::stable_sort(notes.begin(), notes.end(), [](const TNote& a, const TNote& b) {
    return a.agent != b.agent ? a.agent < b.agent : a.at < b.at;
  });
  const uint64_t backCount = std::min<uint64_t>(writeBacks.count.load(), kNoteCapacity);
  std::vector<TWriteBack> backs(writeBacks.entries, writeBacks.entries + backCount);
  std::stable_sort(backs.begin(), backs.end(), [](const TWriteBack& a, const TWriteBack& b) {
    return a.agent != b.agent ? a.agent < b.agent : a.at < b.at;
  });
  // The host is answering throughout [from, to]: no phase that made it silent overlaps.
  auto answering = [&](int host, double from, double to) {
    for (const auto& phase : phases) {
      if (!IsSilent(host, phase->silentPercent)) continue;
      if (phase->start <= to && phase->end >= from) return false;
    }
    return true;
  };
  // The tick that found a test due at second `due`: the first one at or after it.
  auto dueTick = [&ticks](double due) -> double {
    auto found = std::lower_bound(ticks.begin(), ticks.end(), due);
    return found == ticks.end() ? 1e18 : *found;
  };
  for (auto& phase : phases) {
    for (const TNote& note : notes) {
      if (note.at >= phase->start && note.at < phase->end) ++phase->notes;
    }
  }
  // The estimate from the notes alone.
  for (size_t i = 0; i < notes.size(); ++i) {
    const TNote& note = notes[i];
    const bool hasNext = i + 1 < notes.size() && notes[i + 1].agent == note.agent;
    const double due = std::floor(note.at) + options.interval + 1;
    const double tick = dueTick(due);
    const int host = static_cast<int>(note.agent) / kKindCount;
    for (auto& phase : phases) {
      if (!phase->measured || tick < phase->start || tick > phase->end - 1.0) continue;
      if (!answering(host, note.at, tick + 1.0)) continue;
      ++phase->estimateDue;
      if (hasNext && notes[i + 1].at - tick <= 1.0) ++phase->estimateOnTime;
      if (hasNext) phase->periods.push_back(notes[i + 1].at - note.at);
    }
  }
  // The manager's own due times.
  size_t firstNote = 0;
  for (const TWriteBack& back : backs) {
    if (!back.passed) continue;
    while (firstNote < notes.size() && notes[firstNote].agent < back.agent) ++firstNote;
    const double due = static_cast<double>(back.lastTest) + options.interval + 1;
    const double tick = dueTick(due);
    const int host = static_cast<int>(back.agent) / kKindCount;
    // The next test's note: the agent's first half an interval after this write-back (a
    // kind whose last step is its close may be noted just after its own write-back).
    const TNote* next = nullptr;
    for (size_t n = firstNote; n < notes.size() && notes[n].agent == back.agent; ++n) {
      if (notes[n].at > back.at + options.interval / 2.0) {
        next = &notes[n];
        break;
      }
    }
    for (auto& phase : phases) {
      // Due within the phase, with a second left to see it tested.
      if (!phase->measured || tick < phase->start || tick > phase->end - 1.0) continue;
      if (!answering(host, back.at, tick + 1.0)) continue;
      ++phase->due;
      const int kind = static_cast<int>(back.agent) % kKindCount;
      ++phase->kindDue[static_cast<size_t>(kind)];
      if (next == nullptr) {
        ++phase->missing;
        continue;
      }
      const double late = next->at - tick;
      phase->lateness.push_back(late);
      if (late <= 1.0) {
        ++phase->onTime;
        ++phase->kindOnTime[static_cast<size_t>(kind)];
      }
    }
  }
}

int Run(const TOptions& options) {
  rlimit files{};
  ::getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &files);
  ::getrlimit(RLIMIT_NOFILE, &files);

  TNetworkLab lab;
  const std::string nft =
      "table inet ovbench {\n"
      "  set silent { type ipv4_addr; }\n"
      "  chain out { type filter hook output priority 0; policy accept; ip daddr @silent drop; }\n"
      "}\n";
  const std::string nftPath = "/tmp/ov_bench_outage_table_" + std::to_string(::getpid()) + ".nft";
  (void)platform::FileSystem::Real().WriteFile(
      nftPath, std::vector<std::uint8_t>(nft.begin(), nft.end()), 0600);
  const bool labOk = lab.Ok() && lab.Run({"ip", "route", "add", "local", "10.88.0.0/16", "dev", "lo"}) &&
                     lab.Run({"nft", "-f", nftPath});
  ::unlink(nftPath.c_str());
  if (!labOk) {
    std::fprintf(stderr, "network lab: %s\n", lab.Error().c_str());
    return 1;
  }
  if (options.namedPercent > 0) {
    std::string hostsFile = "127.0.0.1 localhost\n";
    for (int h = 0; h < options.hosts; ++h) {
      if (IsNamed(h, options.namedPercent)) hostsFile += HostAddress(h) + " " + HostName(h) + "\n";
    }
    if (!lab.SetHostsFile(hostsFile)) {
      std::fprintf(stderr, "hosts file: %s\n", lab.Error().c_str());
      return 1;
    }
  }

  TNotes* notes = MakeNotes();
  int readyPipe[2];
  if (notes == nullptr || ::pipe(readyPipe) != 0) return 1;
  const pid_t listeners = ::fork();
  if (listeners == 0) {
    ::close(readyPipe[0]);
    if (options.listenerCpu >= 0) PinTo(options.listenerCpu, options.listenerLastCpu);
    RunListeners(*notes, options.hosts, options.listenerThreads, readyPipe[1]);
  }
  ::close(readyPipe[1]);
  char ready = 0;
  if (listeners < 0 || ::read(readyPipe[0], &ready, 1) != 1) {
    std::fprintf(stderr, "the listeners did not start\n");
    return 1;
  }
  ::close(readyPipe[0]);

  // The manager writes its logs into its root folder, the current directory.
  const auto folder = std::filesystem::temp_directory_path() /
                      ("ov_bench_outage_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::filesystem::current_path(folder);
  RegisterBuiltAgentClasses(GetClassRegistry());

  const TProcessSample before = ReadSample();
  TCoreFactory factory;
  auto core = std::make_unique<TTavrixCore>(factory);
  const int agents = options.hosts * kKindCount;
  {
    TWriteGuard objects(core->GetModel().GetObjectStore().GetLock());
    objects.Lock(TReadWriteLock::kInfinite);
    TRefPtr<TNetwork> network(new TNetwork());
    core->GetModel().GetObjectStore().AddNetwork(network.Get());
    // Due times spread over the interval: about agents / 60 come due every second.
    const auto now = static_cast<uint32_t>(WallNow());
    const int interval = options.interval;
    for (int h = 0; h < options.hosts; ++h) {
      TRefPtr<TTavrixObject> object(new TTavrixObject());
      object->SetNetworkId(network->GetId());
      object->SetName(TString(HostName(h)));
      object->SetDestination(
          TString(IsNamed(h, options.namedPercent) ? HostName(h) : HostAddress(h)));
      for (int k = 0; k < kKindCount; ++k) {
        const int index = h * kKindCount + k;
        TRefPtr<TTavrixPlugin> agent(MakeAgent(k).release());
        agent->SetId(static_cast<uint32_t>(index + 1));
        agent->SetPort(kKinds[k].port);
        agent->SetTestInterval(static_cast<uint32_t>(interval));
        agent->SetOwner(object.Get());
        object->AddAgent(agent.Get());
        // After AddAgent, which staggers a new agent's first test over a few seconds only;
        // the due time index takes it when the object joins the manager below.
        agent->SetLastTestTime(now - static_cast<uint32_t>(interval - index % interval));
      }
      core->GetModel().GetObjectStore().AddNewObject(object.Get());
    }
  }
  const TProcessSample built = ReadSample();
  TWriteBacks* writeBacks = MakeWriteBacks();
  if (writeBacks == nullptr) return 1;
  core->SetAgentStateObserver([writeBacks](TTavrixPlugin& agent, uint32_t) {
    writeBacks->Add(TWriteBack{agent.GetId() - 1, agent.GetLastTestTime(), WallNow(),
                               agent.GetAlarmState().GetFailures() == 0});
  });
  TTestWorkers& workers = core->GetTestRoad().GetTestWorkers();
  std::printf("%s", options.trimSeconds > 0 ? "malloc_trim every few seconds; " : "");
  std::printf("Outage: %d hosts, %d agents (%d TCP kinds each: RDP, ICA, Telnet, SMTP x2, POP3, "
              "IMAP4, NNTP, FTP, HTTP), %d-s interval, a tick every %d ms, %d%% of the hosts "
              "named; test threads bounded at %d; %d processors usable; %llu descriptors, %d for connects "
              "made ahead; model %.0f MiB\n",
              options.hosts, agents, kKindCount, options.interval, options.tickMs, options.namedPercent,
              workers.GetThreadLimit(), platform::Thread::UsableProcessors(),
              static_cast<unsigned long long>(files.rlim_cur),
              core->GetTestRoad().GetConnectsAheadLimit(),
              static_cast<double>(built.residentKiB - before.residentKiB) / 1024.0);
  std::fflush(stdout);

  std::vector<std::unique_ptr<TPhase>> phases;
  auto addPhase = [&phases](std::string name, int silent, int seconds, bool measured) {
    auto phase = std::make_unique<TPhase>();
    phase->name = std::move(name);
    phase->silentPercent = silent;
    phase->measured = measured;
    phase->end = seconds;  // its length until it runs
    phases.push_back(std::move(phase));
  };
  addPhase("warm-up", 0, options.interval + 10, false);
  addPhase("all answering", 0, options.phaseSeconds, true);
  for (const int share : options.shares) {
    addPhase(std::to_string(share) + "% silent", share, options.phaseSeconds, true);
    addPhase("answering again", 0, options.recoverSeconds, true);
  }

  std::atomic<TPhase*> current{phases.front().get()};
  std::atomic<bool> stop{false};
  std::mutex ticksMutex;
  std::vector<double> ticks;
  // The manager's tick thread: a tick, then the pause.
  const double traceStart = WallNow();
  std::thread ticker([&] {
    double trimmed = WallNow();
    while (!stop.load()) {
      const double at = WallNow();
      if (options.trimSeconds > 0 && at - trimmed >= options.trimSeconds) {
        ::malloc_trim(0);
        trimmed = at;
      }
      {
        std::lock_guard<std::mutex> hold(ticksMutex);
        ticks.push_back(at);
      }
      const int underWay = core->GetRegisteredThreadCount();
      core->Tick();
      RaiseTo(current.load()->mostTickMicros,
              static_cast<long>((WallNow() - at) * 1e6));
      if (options.trace) {
        std::fprintf(stderr, "%8.1f tick %5.0f ms notes %8llu backs %8llu under way %6d queued %6d ahead %6d "
                     "threads %ld\n",
                     at - traceStart, (WallNow() - at) * 1e3,
                     static_cast<unsigned long long>(notes->count.load()),
                     static_cast<unsigned long long>(writeBacks->count.load()), underWay,
                     workers.GetQueuedCount(), core->GetTestRoad().GetConnectsAhead(),
                     ReadSample().threads);
      }
      // The pause runs from the tick's end, as the manager's; by the clock, since a loaded
      // machine stretches every short sleep.
      const double until = WallNow() + options.tickMs / 1000.0;
      while (!stop.load() && WallNow() < until) std::this_thread::sleep_for(10ms);
    }
  });
  std::thread sampler([&] {
    while (!stop.load()) {
      TPhase* phase = current.load();
      const TProcessSample sample = ReadSample();
      RaiseTo(phase->maxThreads, sample.threads);
      RaiseTo(phase->maxResidentKiB, sample.residentKiB);
      phase->endResidentKiB.store(sample.residentKiB);
      RaiseTo(phase->maxQueued, static_cast<long>(workers.GetQueuedCount()));
      std::this_thread::sleep_for(100ms);
    }
  });

  std::string error;
  for (auto& phase : phases) {
    const int seconds = static_cast<int>(phase->end);
    if (!SetSilent(lab, options, phase->silentPercent, error)) {
      std::fprintf(stderr, "nft: %s\n", error.c_str());
      break;
    }
    phase->start = WallNow();
    const double cpuStart = CpuSeconds();
    current.store(phase.get());
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    phase->end = WallNow();
    phase->cpu = CpuSeconds() - cpuStart;
    phase->workerPeak = workers.GetPeakThreadCount();
    const TProcessSample sample = ReadSample();
    std::printf("  %-16s %4d s: threads now %ld (most %ld), resident %.0f MiB (most %.0f), "
                "queued at most %ld, %.1f%% of a core, %llu notes so far\n",
                phase->name.c_str(), seconds, sample.threads, phase->maxThreads.load(),
                static_cast<double>(sample.residentKiB) / 1024.0,
                static_cast<double>(phase->maxResidentKiB.load()) / 1024.0,
                phase->maxQueued.load(), phase->cpu * 100.0 / (phase->end - phase->start),
                static_cast<unsigned long long>(notes->count.load()));
    if (options.breakdown) {
      PrintMemoryBreakdown(phase->name.c_str());
      std::printf("    tests under way %d: connects ahead %d, waiting to connect %d, queued %d, "
                  "web transfers %zu\n",
                  core->GetRegisteredThreadCount(), core->GetTestRoad().GetConnectsAhead(),
                  core->GetTestRoad().GetTestsWaitingToConnect(), workers.GetQueuedCount(),
                  platform::CurlTransfers::Shared().GetRunningCount());
    }
    std::fflush(stdout);
  }
  stop.store(true);
  ticker.join();
  sampler.join();
  if (options.leave) {
    // What the manager holds at the end stays allocated: a heap profiler sees it as leaked.
    ::kill(listeners, SIGTERM);
    std::fflush(stdout);
    ::_exit(0);
  }
  const double stopStart = WallNow();
  core->Shutdown();
  const double stopTook = WallNow() - stopStart;
  core.reset();
  ::kill(listeners, SIGTERM);
  ::waitpid(listeners, nullptr, 0);
  std::filesystem::current_path("/");
  std::filesystem::remove_all(folder);
  if (!error.empty()) return 1;

  Analyse(*notes, *writeBacks, options, ticks, phases);
  std::printf("\n%-16s %8s %10s %8s %9s %10s %9s %8s\n", "phase", "threads", "resident", "x base",
              "due", "on time", "missing", "notes");
  const TPhase& base = *phases[1];
  bool real = true;
  for (const auto& phase : phases) {
    if (!phase->measured) continue;
    const double ratio = static_cast<double>(phase->endResidentKiB.load()) /
                         static_cast<double>(base.maxResidentKiB.load());
    const double maxRatio = static_cast<double>(phase->maxResidentKiB.load()) /
                            static_cast<double>(base.maxResidentKiB.load());
    std::printf("%-16s %8ld %6.0f MiB %8.2f %9ld %9.2f%% %9ld %8ld   (end %.0f MiB, x%.2f)\n",
                phase->name.c_str(), phase->maxThreads.load(),
                static_cast<double>(phase->maxResidentKiB.load()) / 1024.0, maxRatio, phase->due,
                phase->due > 0 ? 100.0 * static_cast<double>(phase->onTime) /
                                     static_cast<double>(phase->due)
                               : 0.0,
                phase->missing, phase->notes,
                static_cast<double>(phase->endResidentKiB.load()) / 1024.0, ratio);
    // The real work: the answering hosts' agents owe about one test per interval each.
    int answeringHosts = 0;
    for (int h = 0; h < options.hosts; ++h) answeringHosts += IsSilent(h, phase->silentPercent) ? 0 : 1;
    const double owed = static_cast<double>(answeringHosts) * kKindCount *
                        (phase->end - phase->start) / (options.interval + 1.5);
    if (phase->silentPercent == 0 && phase->name == "all answering" &&
        static_cast<double>(phase->notes) < 0.9 * owed) {
      std::fprintf(stderr, "%s: the listeners saw %ld tests of about %.0f owed\n",
                   phase->name.c_str(), phase->notes, owed);
      real = false;
    }
  }
  // Where the time goes: the notes' own estimate of the share on time, the lateness of the
  // tests from the tick that found them due, the agents' periods and the longest tick.
  std::printf("\n%-16s %10s %10s %10s %10s %10s %10s\n", "phase", "estimate", "late p50",
              "late p90", "late p99", "period p50", "most tick");
  for (auto& phase : phases) {
    if (!phase->measured) continue;
    std::printf("%-16s %9.2f%% %8.2f s %8.2f s %8.2f s %8.1f s %7.0f ms\n", phase->name.c_str(),
                phase->estimateDue > 0 ? 100.0 * static_cast<double>(phase->estimateOnTime) /
                                             static_cast<double>(phase->estimateDue)
                                       : 0.0,
                Quantile(phase->lateness, 0.5), Quantile(phase->lateness, 0.9),
                Quantile(phase->lateness, 0.99), Quantile(phase->periods, 0.5),
                static_cast<double>(phase->mostTickMicros.load()) / 1000.0);
    std::string kinds;
    for (int k = 0; k < kKindCount; ++k) {
      const long due = phase->kindDue[static_cast<size_t>(k)];
      const long onTime = phase->kindOnTime[static_cast<size_t>(k)];
      if (due == 0 || onTime * 100 >= due * 99) continue;
      char part[64];
      std::snprintf(part, sizeof(part), " %s %.1f%%", kKinds[k].name,
                    100.0 * static_cast<double>(onTime) / static_cast<double>(due));
      kinds += part;
    }
    if (!kinds.empty()) std::printf("%16s kinds below 99%%:%s\n", "", kinds.c_str());
  }
  std::printf("threads goal: at most %d; connections not of an agent: %llu; the stop took %.2f s\n",
              64 + 2 * platform::Thread::UsableProcessors(),
              static_cast<unsigned long long>(notes->unknown.load()), stopTook);
  return real ? 0 : 1;
}

}  // namespace
}  // namespace ov

int main(int argc, char** argv) { return ov::Run(ov::ParseOptions(argc, argv)); }
