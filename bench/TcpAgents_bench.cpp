// TCP service agents against local listeners: how many connect tests per second the test
// road sustains on one core, what a test costs in CPU and what an agent costs in memory,
// beside a plain connect-and-close loop on the same core as the floor.
//
// A child process (on another core) accepts and closes connections on several loopback
// addresses, so the client side never runs out of source ports. This process is pinned to
// one core. For a rising number of RDP agents (a connect and a close per test), every agent
// is made due and the manager's test pass runs once a period; the number is sustained while
// every pass's tests have ended before the next pass. The listeners count what they accept: a
// step whose accepts differ from its tests measured no real connection, and the benchmark
// fails. Prints one line per step, the summary and the CPU cost of a test against the floor,
// also without each agent's first test (which makes the agent's working copy, once). Each
// step measures its own floor in slices between its passes, on the same core in the same
// seconds as its tests: on a shared machine the cost of a connect drifts by a third within a
// minute, and a floor taken before the step compared figures of different moments.
// Run by hand: build/release/bench/ov_bench_tcpagents [period ms] [agents [repeats]]
// With a number of agents, only that step runs, `repeats` times, and the medians of the
// ratios close.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "agents/BuiltAgentClasses.h"
#include "agents/TRDPPlugin.h"
#include "core/TCoreFactory.h"
#include "core/TModel.h"
#include "core/TNetwork.h"
#include "core/TTavrixCore.h"
#include "core/TTavrixObject.h"
#include "core/TTestRoad.h"
#include "foundation/TClassRegistry.h"
#include "foundation/TWriteGuard.h"
#include "platform/ProcessFigures.h"

namespace ov {
namespace {

constexpr int kAddresses = 16;  // 127.0.0.2 ... 127.0.0.17
constexpr int kPasses = 3;

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::string Address(int index) { return "127.0.0." + std::to_string(index + 2); }

// Thread switches of the whole process (voluntary and forced), all its threads.
long Switches() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_nvcsw + usage.ru_nivcsw;
}

double CpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

platform::ProcessFigures OwnFigures() {
  platform::ProcessFigures figures;
  (void)platform::ReadOwnProcessFigures(figures);
  return figures;
}

// Resets the peak resident size to the current one.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void PinTo(int cpu) {
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  ::sched_setaffinity(0, sizeof(set), &set);
}

// Connections the listeners accepted, in memory shared with their child process.
std::atomic<long>* g_accepted = nullptr;

// The listeners' child process: accepts every connection, counts it and closes it at once.
// Hands the ports back through the pipe; ends with its parent (SIGTERM).
pid_t StartListeners(int cpu, std::vector<uint16_t>& ports) {
  void* shared = ::mmap(nullptr, sizeof(std::atomic<long>), PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) return -1;
  g_accepted = new (shared) std::atomic<long>(0);
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return -1;
  const pid_t child = ::fork();
  if (child != 0) {
    ::close(pipeFds[1]);
    ports.resize(kAddresses);
    const ssize_t wanted = static_cast<ssize_t>(sizeof(uint16_t) * kAddresses);
    if (::read(pipeFds[0], ports.data(), wanted) != wanted) ports.clear();
    ::close(pipeFds[0]);
    return child;
  }
  PinTo(cpu);
  const int epoll = ::epoll_create1(0);
  std::vector<uint16_t> own;
  for (int i = 0; i < kAddresses; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    ::inet_pton(AF_INET, Address(i).c_str(), &address.sin_addr);
    socklen_t length = sizeof(address);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(fd, 4096) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      ::_exit(1);
    }
    own.push_back(ntohs(address.sin_port));
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    ::epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event);
  }
  (void)!::write(pipeFds[1], own.data(), sizeof(uint16_t) * own.size());
  ::close(pipeFds[1]);
  epoll_event events[64];
  for (;;) {
    const int count = ::epoll_wait(epoll, events, 64, -1);
    for (int e = 0; e < count; ++e) {
      for (;;) {
        const int peer = ::accept4(events[e].data.fd, nullptr, nullptr, 0);
        if (peer < 0) break;
        g_accepted->fetch_add(1);
        ::close(peer);
      }
    }
  }
}

// Waits (up to `seconds`) until the listeners have accepted `wanted` connections; the count.
long AcceptedAtLeast(long wanted, int seconds = 1) {
  const auto until = Clock::now() + std::chrono::seconds(seconds);
  while (g_accepted->load() < wanted && Clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return g_accepted->load();
}

// A slice of the floor: socket, connect, close in a loop until `until`, over the listeners,
// counted into the totals (connects, failed ones, process CPU seconds and thread switches).
struct TFloorSlices {
  long done = 0;
  long failed = 0;
  double cpu = 0;
  long switches = 0;

  void Run(const std::vector<uint16_t>& ports, Clock::time_point until) {
    std::vector<sockaddr_in> targets(kAddresses);
    for (int i = 0; i < kAddresses; ++i) {
      targets[i].sin_family = AF_INET;
      targets[i].sin_port = htons(ports[i]);
      ::inet_pton(AF_INET, Address(i).c_str(), &targets[i].sin_addr);
    }
    const double cpuStart = CpuSeconds();
    const long switchesStart = Switches();
    while (Clock::now() < until) {
      for (int i = 0; i < 64; ++i, ++done) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        const sockaddr_in& target = targets[done % kAddresses];
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof(target)) != 0) {
          ++failed;
        }
        ::close(fd);
      }
    }
    cpu += CpuSeconds() - cpuStart;
    switches += Switches() - switchesStart;
  }
  // CPU microseconds per connect, or 0 when connects failed or none ran.
  double PerConnect() const {
    return failed == 0 && done > 0 ? cpu * 1e6 / static_cast<double>(done) : 0;
  }
};

// The floor alone for `seconds`, printed: the machine's figure at the start.
double Floor(const std::vector<uint16_t>& ports, double seconds) {
  g_accepted->store(0);
  TFloorSlices floor;
  const auto start = Clock::now();
  floor.Run(ports, start + std::chrono::duration_cast<Clock::duration>(
                               std::chrono::duration<double>(seconds)));
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  // The listeners may still be accepting the last of these on a busy machine; the steps count
  // their own accepts only once these are all in.
  AcceptedAtLeast(floor.done - floor.failed, 10);
  std::printf(
      "floor (C connect+close, one core): %.0f connects/s, %.1f CPU us per connect, "
      "%ld failed\n",
      static_cast<double>(floor.done) / wall, floor.PerConnect(), floor.failed);
  return floor.PerConnect();
}

struct TStep {
  int agents = 0;
  bool sustained = false;
  double slowestPassMs = 0;
  double cpuMicrosPerTest = 0;
  // After each agent's first test, which also makes the agent's working copy: what a test
  // costs a server that has been running for a while.
  double laterCpuMicrosPerTest = 0;
  double peakBytesPerAgent = 0;
  // The floor measured in slices between the step's passes.
  double floor = 0;
  long tests = 0;
  long accepted = 0;
  long threads = 0;  // test threads started for them
  double switchesPerTest = 0;
};

TStep RunAgents(const std::vector<uint16_t>& ports, int agents, std::chrono::milliseconds period) {
  TStep step;
  step.agents = agents;
  const uint64_t baseBytes = OwnFigures().workingSetBytes;
  ResetPeak();
  TCoreFactory factory;
  auto core = std::make_unique<TTavrixCore>(factory);
  std::vector<TRefPtr<TTavrixPlugin>> all;
  {
    TWriteGuard objects(core->GetModel().GetObjectStore().GetLock());
    objects.Lock(TReadWriteLock::kInfinite);
    TRefPtr<TNetwork> network(new TNetwork());
    core->GetModel().GetObjectStore().AddNetwork(network.Get());
    for (int o = 0; o < kAddresses; ++o) {
      TRefPtr<TTavrixObject> object(new TTavrixObject());
      object->SetNetworkId(network->GetId());
      object->SetDestination(TString(Address(o)));
      for (int a = o; a < agents; a += kAddresses) {
        TRefPtr<TTavrixPlugin> agent(new TRDPPlugin());
        agent->SetId(static_cast<uint32_t>(a + 1));
        agent->SetPort(ports[o]);
        agent->SetTestInterval(86400);
        // An agent without its object has no address to test and fails before any socket.
        agent->SetOwner(object.Get());
        object->AddAgent(agent.Get());
        all.push_back(agent);
      }
      core->GetModel().GetObjectStore().AddNewObject(object.Get());
    }
  }
  long testsBefore = 0;
  for (const auto& agent : all) testsBefore += agent->GetTestCount();
  g_accepted->store(0);
  const double cpuStart = CpuSeconds();
  const long switchesStart = Switches();
  double cpuFirstPassEnd = cpuStart;
  TFloorSlices floor;
  step.sustained = true;
  for (int pass = 0; pass < kPasses; ++pass) {
    const auto start = Clock::now();
    for (const auto& agent : all) {
      TWriteGuard lock(agent->GetLock());
      lock.Lock(TReadWriteLock::kInfinite);
      agent->RequestImmediateTest();
    }
    core->Tick();
    // A wait that wakes once, when the last test has ended: a polling loop here would be
    // counted as the tests' CPU and switches.
    if (!core->WaitForRegisteredThreads(period * 10)) step.sustained = false;
    if (pass == 0) cpuFirstPassEnd = CpuSeconds();
    const auto took = Clock::now() - start;
    const double ms = std::chrono::duration<double, std::milli>(took).count();
    if (ms > step.slowestPassMs) step.slowestPassMs = ms;
    if (took > period) step.sustained = false;
    // A floor slice in the rest of the period while the road is idle (its tests have ended):
    // half of what is left, at least 20 ms (a step that falls behind is late anyway).
    const auto left = start + period - Clock::now();
    floor.Run(ports, Clock::now() + std::clamp<Clock::duration>(left / 2, 20ms, 250ms));
    std::this_thread::sleep_until(start + period);
  }
  const double cpu = CpuSeconds() - cpuStart - floor.cpu;
  const long switches = Switches() - switchesStart - floor.switches;
  for (const auto& agent : all) step.tests += agent->GetTestCount();
  step.tests -= testsBefore;
  // Listeners on a busy core may lag behind the connects the kernel completed for them.
  const long floorConnects = floor.done - floor.failed;
  step.accepted = AcceptedAtLeast(step.tests + floorConnects, 10) - floorConnects;
  step.floor = floor.PerConnect();
  step.threads = core->GetTestRoad().GetTestWorkers().GetStartedCount();
  if (step.tests != static_cast<long>(agents) * kPasses) step.sustained = false;
  step.cpuMicrosPerTest = step.tests > 0 ? cpu * 1e6 / static_cast<double>(step.tests) : 0;
  const long laterTests = step.tests - agents;
  step.laterCpuMicrosPerTest =
      laterTests > 0 ? (cpuStart + cpu - cpuFirstPassEnd) * 1e6 / static_cast<double>(laterTests)
                     : 0;
  step.switchesPerTest =
      step.tests > 0 ? static_cast<double>(switches) / static_cast<double>(step.tests) : 0;
  step.peakBytesPerAgent =
      (static_cast<double>(OwnFigures().peakWorkingSetBytes) - static_cast<double>(baseBytes)) /
      static_cast<double>(agents);
  core->Shutdown();
  core.reset();
  return step;
}

}  // namespace
}  // namespace ov

int main(int argc, char** argv) {
  using namespace ov;
  const std::chrono::milliseconds period(argc > 1 ? std::atoi(argv[1]) : 1000);
  const int cpus = static_cast<int>(std::thread::hardware_concurrency());
  const int core = cpus > 1 ? cpus - 1 : 0;
  std::vector<uint16_t> ports;
  const pid_t listeners = StartListeners(cpus > 2 ? cpus - 2 : 0, ports);
  if (listeners < 0 || ports.size() != static_cast<size_t>(kAddresses)) {
    std::fprintf(stderr, "listeners did not start\n");
    return 1;
  }
  PinTo(core);
  // The manager writes its logs into its root folder, the current directory.
  const auto folder = std::filesystem::temp_directory_path() /
                      ("ov_bench_tcpagents_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::filesystem::current_path(folder);
  RegisterBuiltAgentClasses(GetClassRegistry());

  std::printf("TCP agents (RDP: connect and close) on one core (cpu %d), listeners on %d "
              "loopback addresses, a test pass every %lld ms, %d passes per step\n",
              core, kAddresses, static_cast<long long>(period.count()), kPasses);
  const double floor = Floor(ports, 2.0);
  if (floor <= 0) {
    std::fprintf(stderr, "the floor's connects failed\n");
    ::kill(listeners, SIGTERM);
    return 1;
  }
  TStep best;
  bool real = true;
  const int fixedAgents = argc > 2 ? std::atoi(argv[2]) : 0;
  const int repeats = fixedAgents > 0 ? std::max(1, argc > 3 ? std::atoi(argv[3]) : 1) : 1;
  std::vector<double> ratios;
  std::vector<double> laterRatios;
  // The least of each figure over the repeats: what a quiet moment gives.
  double leastFloor = 1e9;
  double leastTest = 1e9;
  double leastLater = 1e9;
  // The rising steps, or the one step asked for, repeated.
  std::vector<int> steps;
  if (fixedAgents > 0) {
    steps.assign(static_cast<size_t>(repeats), fixedAgents);
  } else {
    for (int agents = 50; agents <= 64000; agents *= 2) steps.push_back(agents);
  }
  for (const int agents : steps) {
    TStep step = RunAgents(ports, agents, period);
    if (step.floor <= 0) {
      std::fprintf(stderr, "the floor's connects failed\n");
      real = false;
      break;
    }
    std::printf(
        "%6d agents: %s, slowest pass %.0f ms, %ld tests, %ld accepted, %ld threads, "
        "%.1f CPU us per test (%.1f after the first pass), %.2f switches per test, "
        "peak %.0f bytes per agent, floor %.1f us, ratio %.2f (%.2f after the first pass)\n",
        step.agents, step.sustained ? "sustained" : "falls behind", step.slowestPassMs, step.tests,
        step.accepted, step.threads, step.cpuMicrosPerTest, step.laterCpuMicrosPerTest,
        step.switchesPerTest, step.peakBytesPerAgent, step.floor,
        step.floor / step.cpuMicrosPerTest, step.floor / step.laterCpuMicrosPerTest);
    std::fflush(stdout);
    if (step.accepted != step.tests) {
      std::fprintf(stderr, "%ld tests but %ld connections accepted: the tests did not connect\n",
                   step.tests, step.accepted);
      real = false;
      break;
    }
    ratios.push_back(step.floor / step.cpuMicrosPerTest);
    laterRatios.push_back(step.floor / step.laterCpuMicrosPerTest);
    leastFloor = std::min(leastFloor, step.floor);
    leastTest = std::min(leastTest, step.cpuMicrosPerTest);
    leastLater = std::min(leastLater, step.laterCpuMicrosPerTest);
    if (fixedAgents > 0) continue;
    if (!step.sustained) break;
    best = step;
  }
  if (fixedAgents > 0 && !ratios.empty()) {
    auto median = [](std::vector<double> values) {
      std::sort(values.begin(), values.end());
      return values[values.size() / 2];
    };
    std::printf("%d agents, %zu runs: median ratio floor/test %.2f (%.2f after the first pass)\n",
                fixedAgents, ratios.size(), median(ratios), median(laterRatios));
    std::printf(
        "least floor %.1f us, least CPU per test %.1f us (%.1f after the first pass), "
        "their ratio %.2f (%.2f)\n",
        leastFloor, leastTest, leastLater, leastFloor / leastTest, leastFloor / leastLater);
  } else if (best.agents > 0) {
    std::printf("highest sustained: %.0f tests/s (%d agents per %lld ms), %.1f CPU us per test, "
                "peak %.0f bytes per agent\n",
                best.agents * 1000.0 / static_cast<double>(period.count()), best.agents,
                static_cast<long long>(period.count()), best.cpuMicrosPerTest,
                best.peakBytesPerAgent);
    std::printf(
        "CPU per test %.1f us, floor %.1f us per connect (between the step's passes), "
        "ratio floor/test %.2f\n",
        best.cpuMicrosPerTest, best.floor, best.floor / best.cpuMicrosPerTest);
    std::printf("after the first pass: CPU per test %.1f us, ratio floor/test %.2f\n",
                best.laterCpuMicrosPerTest, best.floor / best.laterCpuMicrosPerTest);
  } else {
    std::printf("not even the first step was sustained\n");
  }
  ::kill(listeners, SIGTERM);
  ::waitpid(listeners, nullptr, 0);
  std::filesystem::current_path("/");
  std::filesystem::remove_all(folder);
  return real ? 0 : 1;
}
