#include "testing/TNetworkLab.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/ChildProcess.h"
#include "platform/FileSystem.h"

namespace ov {

namespace {

constexpr const char* kNetnsFolder = "/run/netns";
constexpr const char* kPrefix = "ovlab";

// The named namespaces live as mounts in the lab's private mount namespace, so a run that
// crashed leaves only the empty mount-point files; remove those of processes that are gone.
void SweepLeftovers() {
  DIR* folder = ::opendir(kNetnsFolder);
  if (folder == nullptr) return;
  while (const dirent* entry = ::readdir(folder)) {
    const std::string name = entry->d_name;
    if (name.rfind(kPrefix, 0) != 0) continue;
    const long pid = std::strtol(name.c_str() + std::strlen(kPrefix), nullptr, 10);
    if (pid <= 0 || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)) {
      const std::string path = std::string(kNetnsFolder) + "/" + name;
      ::umount2(path.c_str(), MNT_DETACH);
      ::unlink(path.c_str());
    }
  }
  ::closedir(folder);
}

std::string Errno(const char* call) { return std::string(call) + ": " + std::strerror(errno); }

}  // namespace

TNetworkLab::TNetworkLab(std::string labIPv4, std::string labIPv6)
    : m_labIPv4(std::move(labIPv4)), m_labIPv6(std::move(labIPv6)) {
  SweepLeftovers();
  m_originalNet = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
  m_originalMnt = ::open("/proc/thread-self/ns/mnt", O_RDONLY | O_CLOEXEC);
  if (::unshare(CLONE_NEWNS) != 0) {
    m_error = Errno("unshare mount namespace");
    return;
  }
  // Mounts made from here on (the hosts file, the named network namespaces) stay private.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    m_error = Errno("mount --make-rprivate /");
    return;
  }
  if (::unshare(CLONE_NEWNET) != 0) {
    m_error = Errno("unshare network namespace");
    return;
  }
  Run({"ip", "link", "set", "lo", "up"});
}

TNetworkLab::~TNetworkLab() {
  // A program still running would keep its namespace's links alive.
  for (const std::unique_ptr<TProgram>& program : m_programs) program->Stop();
  for (const std::string& name : m_namespaces) {
    platform::ChildProcess::Run({"ip", "netns", "del", name});
  }
  if (m_hostsMounted) ::umount2("/etc/hosts", MNT_DETACH);
  if (!m_hostsFile.empty()) ::unlink(m_hostsFile.c_str());
  // Back to the namespaces the thread came from, so later tests of the same process see the
  // machine's network again. Fails harmlessly while threads started in the lab still live.
  if (m_originalNet >= 0) {
    ::setns(m_originalNet, CLONE_NEWNET);
    ::close(m_originalNet);
  }
  if (m_originalMnt >= 0) {
    ::setns(m_originalMnt, CLONE_NEWNS);
    ::close(m_originalMnt);
  }
}

bool TNetworkLab::Run(const std::vector<std::string>& argv) {
  std::string output;
  if (platform::Error error = platform::ChildProcess::Run(argv, &output)) {
    if (m_error.empty()) m_error = error.Text() + " " + output;
    return false;
  }
  return true;
}

bool TNetworkLab::AddSilentAddress(const std::string& ipv4) {
  if (m_namespaces.empty() && !AddHost("10.77.0.1", "02:00:5e:10:00:01")) return false;
  return Run({"ip", "route", "add", ipv4 + "/32", "dev", "lab0"});
}

bool TNetworkLab::AddHost(const std::string& hostIPv4, const std::string& mac,
                          const std::string& hostIPv6) {
  if (!Ok()) return false;
  const std::size_t number = m_namespaces.size();
  const std::string name =
      std::string(kPrefix) + std::to_string(::getpid()) + "-" + std::to_string(number);
  const std::string labLink = "lab" + std::to_string(number);
  const std::string hostLink = "host" + std::to_string(number);
  if (!Run({"ip", "netns", "add", name})) return false;
  m_namespaces.push_back(name);
  m_parents.push_back(-1);
  m_uplinkAddresses.push_back(hostIPv4);
  bool ok = Run({"ip", "link", "add", labLink, "type", "veth", "peer", "name", hostLink}) &&
            Run({"ip", "link", "set", hostLink, "netns", name}) &&
            Run({"ip", "-n", name, "link", "set", hostLink, "address", mac}) &&
            Run({"ip", "-n", name, "addr", "add", hostIPv4 + "/24", "dev", hostLink}) &&
            Run({"ip", "-n", name, "link", "set", "lo", "up"}) &&
            Run({"ip", "-n", name, "link", "set", hostLink, "up"}) &&
            Run({"ip", "addr", "add", m_labIPv4 + "/32", "dev", labLink}) &&
            Run({"ip", "link", "set", labLink, "up"}) &&
            Run({"ip", "route", "add", hostIPv4 + "/32", "dev", labLink}) &&
            // Hosts reach each other through the lab: each sees the others on its own link
            // (the lab answers their ARP requests at once) and the lab forwards.
            Run({"sysctl", "-q", "-w", "net.ipv4.ip_forward=1"}) &&
            Run({"sysctl", "-q", "-w", "net.ipv4.conf." + labLink + ".proxy_arp=1"}) &&
            Run({"sysctl", "-q", "-w", "net.ipv4.neigh." + labLink + ".proxy_delay=0"});
  if (ok && !hostIPv6.empty()) {
    ok = Run({"ip", "-n", name, "addr", "add", hostIPv6 + "/64", "dev", hostLink, "nodad"}) &&
         Run({"ip", "addr", "add", m_labIPv6 + "/128", "dev", labLink, "nodad"}) &&
         Run({"ip", "route", "add", hostIPv6 + "/128", "dev", labLink});
  }
  return ok;
}

bool TNetworkLab::AddHostBehind(std::size_t via, const std::string& hostIPv4,
                                const std::string& mac, const std::string& viaIPv4) {
  if (!Ok()) return false;
  if (via >= m_namespaces.size()) {
    m_error = "AddHostBehind: no host " + std::to_string(via);
    return false;
  }
  const std::size_t number = m_namespaces.size();
  const std::string name =
      std::string(kPrefix) + std::to_string(::getpid()) + "-" + std::to_string(number);
  const std::string viaLink = "up" + std::to_string(number);
  const std::string hostLink = "host" + std::to_string(number);
  const std::string viaName = m_namespaces[via];
  if (!Run({"ip", "netns", "add", name})) return false;
  m_namespaces.push_back(name);
  m_parents.push_back(static_cast<long>(via));
  m_uplinkAddresses.push_back(hostIPv4);
  bool ok = Run({"ip", "link", "add", viaLink, "type", "veth", "peer", "name", hostLink}) &&
            Run({"ip", "link", "set", viaLink, "netns", viaName}) &&
            Run({"ip", "link", "set", hostLink, "netns", name}) &&
            Run({"ip", "-n", name, "link", "set", hostLink, "address", mac}) &&
            Run({"ip", "-n", name, "addr", "add", hostIPv4 + "/24", "dev", hostLink}) &&
            Run({"ip", "-n", name, "link", "set", "lo", "up"}) &&
            Run({"ip", "-n", name, "link", "set", hostLink, "up"}) &&
            Run({"ip", "-n", viaName, "addr", "add", viaIPv4 + "/24", "dev", viaLink}) &&
            Run({"ip", "-n", viaName, "link", "set", viaLink, "up"}) &&
            Run({"ip", "-n", name, "route", "add", "default", "via", viaIPv4}) &&
            RunInHost(via, {"sysctl", "-q", "-w", "net.ipv4.ip_forward=1"});
  // Every host above via, and the lab at the top, sends the new host's datagrams down the
  // chain.
  std::size_t hop = via;
  while (ok && m_parents[hop] >= 0) {
    const std::size_t parent = static_cast<std::size_t>(m_parents[hop]);
    ok = Run({"ip", "-n", m_namespaces[parent], "route", "add", hostIPv4 + "/32", "via",
              m_uplinkAddresses[hop]});
    hop = parent;
  }
  return ok && Run({"ip", "route", "add", hostIPv4 + "/32", "via", m_uplinkAddresses[hop], "dev",
                    "lab" + std::to_string(hop)});
}

bool TNetworkLab::RunInHost(std::size_t host, const std::vector<std::string>& argv) {
  if (!Ok()) return false;
  if (host >= m_namespaces.size() || argv.empty()) {
    m_error = "RunInHost: no host " + std::to_string(host) + " or no program";
    return false;
  }
  std::vector<std::string> command = {"ip", "netns", "exec", m_namespaces[host]};
  command.insert(command.end(), argv.begin(), argv.end());
  return Run(command);
}

TNetworkLab::TProgram* TNetworkLab::StartInHost(std::size_t host,
                                                const std::vector<std::string>& argv) {
  if (!Ok()) return nullptr;
  if (host >= m_namespaces.size() || argv.empty()) {
    m_error = "StartInHost: no host " + std::to_string(host) + " or no program";
    return nullptr;
  }
  // ip execs the program itself once it has entered the namespace, so signals reach it.
  std::vector<std::string> command = {"ip", "netns", "exec", m_namespaces[host]};
  command.insert(command.end(), argv.begin(), argv.end());
  auto program = std::make_unique<TProgram>();
  if (platform::Error error = program->m_process.Start(command)) {
    m_error = error.Text();
    return nullptr;
  }
  m_programs.push_back(std::move(program));
  return m_programs.back().get();
}

bool TNetworkLab::TProgram::Stop(std::chrono::milliseconds timeout) {
  if (m_stopped) return m_endedInTime;
  m_stopped = true;
  m_process.Signal(SIGTERM);
  m_endedInTime = m_process.Wait(timeout);
  if (!m_endedInTime) {
    m_process.Signal(SIGKILL);
    m_process.Wait();
  }
  return m_endedInTime;
}

bool TNetworkLab::SetHostsFile(const std::string& text) {
  if (!Ok()) return false;
  if (m_hostsFile.empty()) {
    char path[] = "/tmp/ovlab-hosts-XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0) {
      m_error = Errno("mkstemp");
      return false;
    }
    ::close(fd);
    m_hostsFile = path;
  }
  if (platform::Error error = platform::FileSystem::Real().WriteFile(
          m_hostsFile, std::vector<std::uint8_t>(text.begin(), text.end()), 0600)) {
    m_error = error.Text();
    return false;
  }
  if (!m_hostsMounted) {
    if (::mount(m_hostsFile.c_str(), "/etc/hosts", nullptr, MS_BIND, nullptr) != 0) {
      m_error = Errno("mount --bind /etc/hosts");
      return false;
    }
    m_hostsMounted = true;
  }
  return true;
}

}  // namespace ov
