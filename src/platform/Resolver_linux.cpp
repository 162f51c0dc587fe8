#include "platform/Resolver.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/Cancellation.h"
#include "platform/WaitDeadline.h"

namespace ov::platform {

namespace {

// A resolver's failure as our Error: its own text, with EAI_SYSTEM's errno.
Error ResolverError(const char* call, const std::string& subject, int code, int systemError) {
  if (code == EAI_SYSTEM) return Error::FromErrno(call, subject, systemError);
  return Error::WithReason(call, subject, EHOSTUNREACH, ::gai_strerror(code));
}

int FamilyOf(AddressFamily family) {
  switch (family) {
    case AddressFamily::kIPv4:
      return AF_INET;
    case AddressFamily::kIPv6:
      return AF_INET6;
    default:
      return AF_UNSPEC;
  }
}

// The one getaddrinfo call of the program: every address of the host in the family, in the
// resolver's order, with the port. An answer without an address is EAI_NONAME.
int GetAddresses(const std::string& host, uint16_t port, int family,
                 std::vector<SocketAddress>& addresses, int& systemError) {
  addrinfo hints{};
  hints.ai_family = family;
  hints.ai_socktype = SOCK_STREAM;  // one entry per address instead of one per socket kind
  addrinfo* list = nullptr;
  const int result = ::getaddrinfo(host.c_str(), nullptr, &hints, &list);
  systemError = errno;
  addresses.clear();
  if (result != 0) return result;
  for (const addrinfo* entry = list; entry != nullptr; entry = entry->ai_next) {
    SocketAddress address(entry->ai_addr, entry->ai_addrlen);
    if (!address.IsValid()) continue;
    address.SetPort(port);
    addresses.push_back(address);
  }
  ::freeaddrinfo(list);
  return addresses.empty() ? EAI_NONAME : 0;
}

// One getaddrinfo call; the outcome is kept whether or not anybody still waits for it.
struct Lookup {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  int code = 0;
  int systemError = 0;
  std::vector<SocketAddress> found;

  void Run(const std::string& host, uint16_t port, int family) {
    std::vector<SocketAddress> addresses;
    int error = 0;
    const int result = GetAddresses(host, port, family, addresses, error);
    std::lock_guard<std::mutex> lock(mutex);
    code = result;
    systemError = error;
    found = std::move(addresses);
    finished = true;
    done.notify_all();
  }
};

}  // namespace

Error Resolve(const std::string& host, uint16_t port, AddressFamily family,
              std::chrono::milliseconds timeout, std::vector<SocketAddress>& addresses) {
  addresses.clear();
  if (host.empty()) return Error(EINVAL, "getaddrinfo: empty host name");
  SocketAddress numeric;
  if (SocketAddress::Parse(host, port, numeric)) {
    if (FamilyOf(family) != AF_UNSPEC && numeric.Family() != FamilyOf(family)) {
      return Error::WithReason("getaddrinfo", host, EHOSTUNREACH,
                               ::gai_strerror(EAI_ADDRFAMILY));
    }
    addresses.push_back(numeric);
    return {};
  }
  auto lookup = std::make_shared<Lookup>();
  // A thread with a stop waits in the background too, so that the stop can end its wait.
  const CancelSource* cancel = CurrentCancelSource();
  bool inBackground = timeout != std::chrono::milliseconds::max() || cancel != nullptr;
  if (inBackground) {
    try {
      // The resolver cannot be interrupted; a look-up past its time is left to finish on a
      // thread of its own, which then drops its result.
      std::thread([lookup, host, port, f = FamilyOf(family)] { lookup->Run(host, port, f); })
          .detach();
    } catch (const std::system_error&) {
      inBackground = false;
    }
  }
  if (!inBackground) lookup->Run(host, port, FamilyOf(family));
  std::unique_lock<std::mutex> lock(lookup->mutex);
  const auto deadline = WaitDeadline(timeout);
  // The stop has no descriptor a condition variable could wait on: it is looked at in steps.
  constexpr std::chrono::milliseconds kCancelStep(50);
  for (;;) {
    if (cancel != nullptr && cancel->IsCancelled()) {
      return Error::FromErrno("getaddrinfo", host, ECANCELED);
    }
    const auto until = cancel != nullptr
                           ? std::min(deadline, std::chrono::steady_clock::now() + kCancelStep)
                           : deadline;
    if (lookup->done.wait_until(lock, until, [&] { return lookup->finished; })) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      return Error::FromErrno("getaddrinfo", host, ETIMEDOUT);
    }
  }
  if (lookup->code != 0) {
    return ResolverError("getaddrinfo", host, lookup->code, lookup->systemError);
  }
  addresses = std::move(lookup->found);
  return {};
}

std::string ResolverErrorText(int code) { return ::gai_strerror(code); }

int ResolveIPv4Addresses(const std::string& host, std::vector<uint32_t>& addresses) {
  addresses.clear();
  std::vector<SocketAddress> found;
  int systemError = 0;
  const int code = GetAddresses(host, 0, AF_INET, found, systemError);
  if (code != 0) return code;
  for (const SocketAddress& address : found) {
    addresses.push_back(reinterpret_cast<const sockaddr_in*>(address.Raw())->sin_addr.s_addr);
  }
  return 0;
}

Error ResolveHost(const std::string& host, AddressFamily family, std::string& address) {
  address.clear();
  std::vector<SocketAddress> found;
  if (Error error = Resolve(host, 0, family, std::chrono::milliseconds::max(), found)) {
    return error;
  }
  const SocketAddress* chosen = &found.front();
  for (const SocketAddress& entry : found) {
    if (entry.Family() == AF_INET) {
      chosen = &entry;
      break;
    }
  }
  address = chosen->Host();
  return {};
}

Error ReverseLookup(const std::string& address, std::string& name) {
  name.clear();
  SocketAddress parsed;
  if (!SocketAddress::Parse(address, 0, parsed)) {
    return ResolverError("getaddrinfo", address, EAI_NONAME, 0);
  }
  char host[NI_MAXHOST] = {};
  const int looked = ::getnameinfo(parsed.Raw(), parsed.Length(), host, sizeof(host), nullptr, 0,
                                   NI_NAMEREQD);
  if (looked != 0) return ResolverError("getnameinfo", address, looked, errno);
  name = host;
  return {};
}

}  // namespace ov::platform
