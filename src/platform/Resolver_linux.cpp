#include "platform/Resolver.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <tuple>
#include <utility>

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

// One getaddrinfo call for a host and family, shared by everyone who asked for it while it
// ran; the outcome is kept whether or not anybody still waits for it. The addresses carry no
// port: each asker puts its own.
struct Lookup {
  using Done = std::function<void(int code, int systemError,
                                  const std::vector<SocketAddress>& found)>;
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  int code = 0;
  int systemError = 0;
  std::vector<SocketAddress> found;
  std::vector<Done> callbacks;  // called once it has finished, on its thread

  void Run(const std::string& host, int family) {
    std::vector<SocketAddress> addresses;
    int error = 0;
    const int result = GetAddresses(host, 0, family, addresses, error);
    std::vector<Done> waiting;
    {
      std::lock_guard<std::mutex> lock(mutex);
      code = result;
      systemError = error;
      found = std::move(addresses);
      finished = true;
      waiting.swap(callbacks);
    }
    done.notify_all();
    for (const Done& call : waiting) call(result, error, found);
  }
  // Calls `call` once the look-up has finished: at once (on this thread) when it has.
  void OnFinished(Done call) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (!finished) {
        callbacks.push_back(std::move(call));
        return;
      }
    }
    call(code, systemError, found);
  }
};

// The look-ups that do not run on their caller's thread: on a few threads of their own (the
// resolver cannot be interrupted, and a silent name server holds a look-up for seconds), one
// look-up per host and family at a time whoever asks. Threads start as look-ups queue up and
// end after a while without one. A thread resolves as its caller would: in the caller's
// network and mount namespaces (its name servers, its /etc/hosts), so threads serve the
// callers of the namespaces they were started in (a program has one; tests make their own).
// Made once for the process and never destroyed: a thread may still be in getaddrinfo at
// exit.
class LookupPool {
 public:
  static constexpr int kThreads = 8;  // per namespace
  static constexpr std::chrono::seconds kIdleEnd{10};

  static LookupPool& Get() {
    static LookupPool* const pool = new LookupPool();
    return *pool;
  }

  // The running or queued look-up of the host in the family, else a new one queued; null
  // when no thread could be started for it (the caller then looks up itself).
  std::shared_ptr<Lookup> Submit(const std::string& host, int family) {
    const uint64_t space = CallerSpace();
    std::lock_guard<std::mutex> hold(m_mutex);
    const TKey key{host, family, space};
    if (auto found = m_running.find(key); found != m_running.end()) {
      if (std::shared_ptr<Lookup> running = found->second.lock()) return running;
    }
    TSpace& own = m_spaces[space];
    if (own.idle == 0 && own.threads < kThreads) {
      try {
        // Started from the caller's thread, so it shares the caller's namespaces.
        std::thread([this, space] { Work(space); }).detach();
        ++own.threads;
      } catch (const std::system_error&) {
        if (own.threads == 0) return nullptr;
      }
    }
    auto lookup = std::make_shared<Lookup>();
    m_running[key] = lookup;
    own.queue.emplace_back(key, lookup);
    m_queued.notify_all();
    return lookup;
  }

  int GetThreadCount() {
    std::lock_guard<std::mutex> hold(m_mutex);
    int threads = 0;
    for (const auto& [space, own] : m_spaces) threads += own.threads;
    return threads;
  }

 private:
  using TKey = std::tuple<std::string, int, uint64_t>;
  struct TSpace {
    std::deque<std::pair<TKey, std::shared_ptr<Lookup>>> queue;
    int threads = 0;
    int idle = 0;
  };

  // The calling thread's network and mount namespaces, as one number.
  static uint64_t CallerSpace() {
    struct stat net {};
    struct stat mnt {};
    ::stat("/proc/thread-self/ns/net", &net);
    ::stat("/proc/thread-self/ns/mnt", &mnt);
    return (static_cast<uint64_t>(net.st_ino) << 32) ^ static_cast<uint64_t>(mnt.st_ino);
  }

  void Work(uint64_t space) {
    std::unique_lock<std::mutex> hold(m_mutex);
    for (;;) {
      TSpace* own = &m_spaces[space];
      ++own->idle;
      const bool got = m_queued.wait_for(hold, kIdleEnd, [&] {
        return !m_spaces[space].queue.empty();
      });
      own = &m_spaces[space];
      --own->idle;
      if (!got) {
        if (--own->threads == 0 && own->queue.empty()) m_spaces.erase(space);
        return;
      }
      auto [key, lookup] = std::move(own->queue.front());
      own->queue.pop_front();
      hold.unlock();
      lookup->Run(std::get<0>(key), std::get<1>(key));
      hold.lock();
      // A later asker starts a look-up of its own from now on.
      if (auto found = m_running.find(key);
          found != m_running.end() && found->second.lock() == lookup) {
        m_running.erase(found);
      }
    }
  }

  std::mutex m_mutex;
  std::condition_variable m_queued;
  std::map<uint64_t, TSpace> m_spaces;
  std::map<TKey, std::weak_ptr<Lookup>> m_running;
};

// The addresses found, each with the port.
std::vector<SocketAddress> WithPort(std::vector<SocketAddress> addresses, uint16_t port) {
  for (SocketAddress& address : addresses) address.SetPort(port);
  return addresses;
}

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
  // A thread with a stop waits in the background too, so that the stop can end its wait.
  // The resolver cannot be interrupted; a look-up past its time is left to finish on the
  // pool, which then drops its result.
  const CancelSource* cancel = CurrentCancelSource();
  std::shared_ptr<Lookup> lookup;
  if (timeout != std::chrono::milliseconds::max() || cancel != nullptr) {
    lookup = LookupPool::Get().Submit(host, FamilyOf(family));
  }
  if (!lookup) {
    lookup = std::make_shared<Lookup>();
    lookup->Run(host, FamilyOf(family));
  }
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
  addresses = WithPort(lookup->found, port);
  return {};
}

void ResolveInBackground(const std::string& host, uint16_t port, AddressFamily family,
                         Resolved done) {
  std::vector<SocketAddress> addresses;
  SocketAddress numeric;
  if (host.empty() || SocketAddress::Parse(host, port, numeric)) {
    done(Resolve(host, port, family, std::chrono::milliseconds::max(), addresses), addresses);
    return;
  }
  std::shared_ptr<Lookup> lookup = LookupPool::Get().Submit(host, FamilyOf(family));
  if (!lookup) {
    done(Error::FromErrno("getaddrinfo", host, EAGAIN), addresses);
    return;
  }
  lookup->OnFinished([host, port, done = std::move(done)](
                         int code, int systemError, const std::vector<SocketAddress>& found) {
    if (code != 0) {
      done(ResolverError("getaddrinfo", host, code, systemError), {});
      return;
    }
    done(Error(), WithPort(found, port));
  });
}

int GetBackgroundResolverThreads() { return LookupPool::Get().GetThreadCount(); }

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
