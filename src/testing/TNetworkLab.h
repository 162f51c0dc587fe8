// Test helper: a private network for tests that need hosts of their own (MAC and name
// look-ups, scans). The constructor moves the calling thread - and every thread or program
// it starts later - into a fresh network and mount namespace with loopback up; AddHost
// makes a host in a namespace of its own, linked by a veth pair with a MAC address the test
// chooses (the lab routes between its hosts); AddHostBehind puts a host behind another one,
// which then forwards, so that chains of routers can be built; StartInHost runs a program (a server, say)
// inside a host's namespace with its output captured; SetHostsFile gives the private mount
// namespace its own /etc/hosts, so names resolve without touching the system's file or
// asking a DNS server. Everything is removed when the object goes (also when the test
// failed): programs still running are stopped first; namespaces a crashed run left are swept
// by the next one. One thread; tests run as root.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/ChildProcess.h"

namespace ov {

class TNetworkLab {
 public:
  // labIPv4 and labIPv6 are this side's addresses on every link; hosts take addresses in
  // their /24 and /64.
  explicit TNetworkLab(std::string labIPv4 = "10.77.0.254", std::string labIPv6 = "fd00:77::fe");
  ~TNetworkLab();
  TNetworkLab(const TNetworkLab&) = delete;
  TNetworkLab& operator=(const TNetworkLab&) = delete;

  // False (with Error()) when the namespaces could not be made; the test then fails.
  bool Ok() const { return m_error.empty(); }
  const std::string& Error() const { return m_error; }

  // A host answering on hostIPv4 (and hostIPv6 when not empty) with the MAC address mac
  // ("02:00:5e:10:00:01"). False with Error() on failure.
  bool AddHost(const std::string& hostIPv4, const std::string& mac,
               const std::string& hostIPv6 = "");
  // A host behind host `via` (0, 1, ... in the order of the Add calls): a veth pair links it
  // to via, whose side takes viaIPv4/24 and which forwards from now on; the host answers on
  // hostIPv4/24 with the MAC address mac and routes everything through via; the lab and
  // every host between route hostIPv4 towards it. False with Error() on failure.
  bool AddHostBehind(std::size_t via, const std::string& hostIPv4, const std::string& mac,
                     const std::string& viaIPv4);
  // An address nothing answers on, as behind a firewall that drops: a TCP handshake to it
  // goes unanswered (the kernel gives up on the neighbour only after about three seconds).
  // Routed over the first host's link, which is made (10.77.0.1) when there is none yet.
  // False with Error() on failure.
  bool AddSilentAddress(const std::string& ipv4);
  // Runs argv inside host `host`'s network namespace and waits for it ("sysctl", "nft" ...);
  // false with Error() when it fails.
  bool RunInHost(std::size_t host, const std::vector<std::string>& argv);

  // A program started by StartInHost. Its standard output can be read while it runs; its
  // standard error once it has ended.
  class TProgram {
   public:
    // Asks it to end (SIGTERM), kills it when it has not ended within the time-out; true
    // when it had ended on its own or on the request. Runs once; later calls repeat the
    // first answer.
    bool Stop(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // What it wrote to standard output, so far or in all.
    std::string Output() const { return m_process.OutputSoFar(); }
    // After Stop: what it wrote to standard error, and its exit code (128 + the signal that
    // ended it).
    const std::string& ErrorOutput() const { return m_process.ErrorOutput(); }
    int ExitCode() const { return m_process.ExitCode(); }

   private:
    friend class TNetworkLab;
    platform::ChildProcess m_process;
    bool m_stopped = false;
    bool m_endedInTime = false;
  };

  // Starts argv inside the namespaces of host `host` (0, 1, ... in the order of AddHost); its
  // file system view is the lab's. Null with Error() when it could not be started. The lab
  // owns the program and stops it when it goes.
  TProgram* StartInHost(std::size_t host, const std::vector<std::string>& argv);

  // The name of host `host`'s network namespace (for "ip netns exec" in a peer's start
  // script run from this thread); empty when there is no such host.
  std::string GetHostNamespace(std::size_t host) const {
    return host < m_namespaces.size() ? m_namespaces[host] : std::string();
  }

  // Replaces /etc/hosts, for this lab only, by the text.
  bool SetHostsFile(const std::string& text);
  // Runs a program (an "ip" command, say) in the lab's namespaces; false with Error() when
  // it fails. The lab's links are named "lab0", "lab1", ... in the order of AddHost.
  bool Run(const std::vector<std::string>& argv);

 private:
  std::string m_labIPv4;
  std::string m_labIPv6;
  std::string m_error;
  std::vector<std::string> m_namespaces;
  // Per host: the host it sits behind (-1: the lab itself) and its address on that link.
  std::vector<long> m_parents;
  std::vector<std::string> m_uplinkAddresses;
  std::string m_hostsFile;
  bool m_hostsMounted = false;
  int m_originalNet = -1;
  int m_originalMnt = -1;
  std::vector<std::unique_ptr<TProgram>> m_programs;
};

}  // namespace ov
