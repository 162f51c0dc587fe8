#include "clients/TSnmpManager.h"

// clang-format off
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
#include <net-snmp/library/large_fd_set.h>
// clang-format on

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "clients/SnmpTrapDecoding.h"
#include "platform/SocketAddress.h"
#include "platform/WaitSet.h"

namespace ov {

namespace {

// The two MIB-II variables the manager reads itself: ifNumber.0 and the ifDescr column.
constexpr oid kIfNumber[] = {1, 3, 6, 1, 2, 1, 2, 1, 0};
constexpr oid kIfDescr[] = {1, 3, 6, 1, 2, 1, 2, 2, 1, 2};
constexpr std::size_t kIfDescrLength = sizeof(kIfDescr) / sizeof(kIfDescr[0]);

constexpr long kTimeoutMicroseconds = 100 * 1000;
constexpr int kRetries = 5;
constexpr std::chrono::milliseconds kCollectorLockWait(10000);
constexpr std::chrono::milliseconds kReaderLockWait(9000);
constexpr std::chrono::seconds kPurgeInterval(60);
// Datagrams read in one go before the store takes them.
constexpr int kBatchLimit = 1000;
// A walk ends here whatever the device answers: a broken agent could loop.
constexpr int kWalkLimit = 100000;

const char* const kParseFailure = "Unable to parse OID, invalid OID specified";

// An agent address of a name or numeric address with an optional port; nothing that would
// make the library pick another transport (a socket file, TCP).
bool IsPlainAddress(const TString& address) {
  if (address.IsEmpty()) return false;
  for (char c : address.View()) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '-' || c == '_' || c == ':' || c == '[' || c == ']';
    if (!ok) return false;
  }
  return true;
}

// Every OID text is taken as a full one, never as relative to the MIB-2 subtree.
bool ParseOid(const TString& text, oid* out, std::size_t& length) {
  std::string full = text.Str();
  if (full.empty()) return false;
  if (full[0] != '.') full.insert(full.begin(), '.');
  length = MAX_OID_LEN;
  return read_objid(full.c_str(), out, &length) != 0 && length > 0;
}

uint32_t UnixSeconds(const platform::Clock& clock) {
  return static_cast<uint32_t>(clock.SystemSeconds());
}

// A trap's age; 0 when it was received "later" than now: a wall clock stepped back must not
// make fresh traps look ancient and drop them before their agent reads them.
uint32_t TrapAge(uint32_t now, uint32_t received) { return now > received ? now - received : 0; }

constexpr std::chrono::hours kV2cLogInterval(1);
// Senders remembered for the hourly v2c line; beyond this the stale ones are forgotten, and
// a flood of forged senders cannot grow the map without end.
constexpr std::size_t kV2cSenderLimit = 1024;

}  // namespace

TSnmpManager::TSnmpManager() : TSnmpManager(TCollectorSettings{}) {}

TSnmpManager::TSnmpManager(TCollectorSettings settings)
    : m_collector(std::move(settings)),
      m_clock(m_collector.clock != nullptr ? *m_collector.clock : platform::Clock::Real()) {
  InitSnmpLibrary();
}

TSnmpManager::~TSnmpManager() { Close(); }

TString TSnmpManager::ErrorStatusText(long status) {
  switch (status) {
    case 0:
      return "The agent reports that no errors occurred during transmission.";
    case 1:
      return "The agent could not place the results of the requested operation into a single "
             "SNMP message.";
    case 2:
      return "The requested operation identified an unknown variable.";
    case 3:
      return "The requested operation tried to change a variable but it specified either a "
             "syntax or value error.";
    case 4:
      return "The requested operation tried to change a variable that was not allowed to change "
             "according to the community profile of the variable.";
    case 5:
      return "An error other than one of those listed here occurred during the requested "
             "operation.";
    default:
      return "Unknown error";
  }
}

bool TSnmpManager::Open(const TString& address, const TString& community) {
  if (m_session != nullptr) {
    snmp_sess_close(m_session);
    m_session = nullptr;
  }
  if (!IsPlainAddress(address)) {
    m_errorText = "Cannot open SNMP session";
    return false;
  }
  const std::string text = address.Str();
  const bool ipv6 = text.find('[') != std::string::npos ||
                    std::count(text.begin(), text.end(), ':') > 1;
  std::string peer = (ipv6 ? "udp6:" : "udp:") + text;
  std::string communityOctets = community.Str();
  netsnmp_session settings;
  snmp_sess_init(&settings);
  settings.version = SNMP_VERSION_1;
  settings.peername = peer.data();
  settings.community = reinterpret_cast<u_char*>(communityOctets.data());
  settings.community_len = communityOctets.size();
  settings.timeout = kTimeoutMicroseconds;
  settings.retries = kRetries;
  m_session = snmp_sess_open(&settings);  // copies what it keeps
  if (m_session == nullptr) {
    m_errorText = "Cannot open SNMP session";
    return false;
  }
  return true;
}

void TSnmpManager::Close() {
  StopTrapCollector();
  if (m_session != nullptr) {
    snmp_sess_close(m_session);
    m_session = nullptr;
  }
}

namespace {

// The request's outcome from its status and response (null when none came): true with the
// value, else false with the text.
bool TakeResponse(int command, int status, const netsnmp_pdu* response, TString& errorText,
                  TString* valueText, uint8_t* valueType) {
  if (status == STAT_TIMEOUT) {
    errorText = "Get request time out";
  } else if (status != STAT_SUCCESS || response == nullptr) {
    errorText = "Unexpected socket error";
  } else if (response->errstat != SNMP_ERR_NOERROR) {
    errorText = TSnmpManager::ErrorStatusText(response->errstat);
  } else if (command == SNMP_MSG_SET) {
    return true;
  } else if (response->variables == nullptr) {
    errorText = TSnmpManager::ErrorStatusText(5);
  } else {
    const variable_list& variable = *response->variables;
    TString text;
    if (SnmpValueText(variable, text) && valueText != nullptr) *valueText = text;
    if (valueType != nullptr) *valueType = static_cast<uint8_t>(variable.type);
    return true;
  }
  return false;
}

// The request PDU of a get or a set of one variable; null (with the text) when the OID does
// not parse.
netsnmp_pdu* MakeRequest(int command, const TString& oidText, const void* value, uint8_t type,
                         TString& errorText) {
  oid name[MAX_OID_LEN];
  std::size_t nameLength = 0;
  if (!ParseOid(oidText, name, nameLength)) {
    errorText = kParseFailure;
    return nullptr;
  }
  netsnmp_pdu* request = snmp_pdu_create(command);
  if (command == SNMP_MSG_SET) {
    if (type == TSnmpManager::kOctetString) {
      const char* octets = static_cast<const char*>(value);
      snmp_pdu_add_variable(request, name, nameLength, type, octets, std::strlen(octets));
    } else {
      int32_t number = 0;
      std::memcpy(&number, value, sizeof(number));
      snmp_pdu_add_variable(request, name, nameLength, type, &number, sizeof(number));
    }
  } else {
    snmp_add_null_var(request, name, nameLength);
  }
  return request;
}

// MakeRequest for a session: null with the error text when the OID does not parse (first,
// as the callers always reported it) or no session is open.
netsnmp_pdu* OpenRequest(void* session, int command, const TString& oidText, const void* value,
                         uint8_t type, TString& errorText) {
  oid name[MAX_OID_LEN];
  std::size_t nameLength = 0;
  if (!ParseOid(oidText, name, nameLength)) {
    errorText = kParseFailure;
    return nullptr;
  }
  if (session == nullptr) {
    errorText = "No SNMP session is open";
    return nullptr;
  }
  return MakeRequest(command, oidText, value, type, errorText);
}

}  // namespace

bool TSnmpManager::Request(int command, const TString& oidText, const void* value, uint8_t type,
                           TString* valueText, uint8_t* valueType) {
  if (valueType != nullptr) *valueType = 0;
  netsnmp_pdu* request = OpenRequest(m_session, command, oidText, value, type, m_errorText);
  if (request == nullptr) return false;
  netsnmp_pdu* response = nullptr;
  const int status = snmp_sess_synch_response(m_session, request, &response);  // frees request
  const bool ok = TakeResponse(command, status, response, m_errorText, valueText, valueType);
  if (response != nullptr) snmp_free_pdu(response);
  return ok;
}

// The answer to a get sent by StartGet, or its time-out, as snmp_sess_read or
// snmp_sess_timeout deliver it on the thread that called them.
int TSnmpManager::OnAnswer(int operation, netsnmp_session* /*session*/, int /*reqid*/,
                           netsnmp_pdu* pdu, void* self) {
  auto* manager = static_cast<TSnmpManager*>(self);
  const int status = operation == NETSNMP_CALLBACK_OP_RECEIVED_MESSAGE ? STAT_SUCCESS
                     : operation == NETSNMP_CALLBACK_OP_TIMED_OUT      ? STAT_TIMEOUT
                                                                       : STAT_ERROR;
  // A try sent again (or a connect of a stream transport) is news, not the end.
  if (operation != NETSNMP_CALLBACK_OP_RECEIVED_MESSAGE &&
      operation != NETSNMP_CALLBACK_OP_TIMED_OUT && operation != NETSNMP_CALLBACK_OP_SEND_FAILED &&
      operation != NETSNMP_CALLBACK_OP_DISCONNECT) {
    return 1;
  }
  manager->m_answered = true;
  manager->m_answerOk = TakeResponse(SNMP_MSG_GET, status, pdu, manager->m_errorText,
                                     &manager->m_answerText, &manager->m_answerType);
  return 1;
}

bool TSnmpManager::StartGet(const TString& oidText) {
  m_answered = false;
  m_answerOk = false;
  m_answerText = TString();
  m_answerType = 0;
  netsnmp_pdu* request = OpenRequest(m_session, SNMP_MSG_GET, oidText, nullptr, 0, m_errorText);
  if (request == nullptr) return false;
  if (snmp_sess_async_send(m_session, request, &TSnmpManager::OnAnswer, this) == 0) {
    snmp_free_pdu(request);
    m_errorText = "Unexpected socket error";
    return false;
  }
  return true;
}

namespace {

// The session's socket, or -1 without one.
int SessionSocket(void* session) {
  netsnmp_transport* transport = session != nullptr ? snmp_sess_transport(session) : nullptr;
  return transport != nullptr && transport->sock >= 0 ? transport->sock : -1;
}

}  // namespace

bool TSnmpManager::GetWait(int& descriptor, std::chrono::milliseconds& timeout) const {
  descriptor = SessionSocket(m_session);
  if (descriptor < 0) return false;
  netsnmp_large_fd_set set;
  netsnmp_large_fd_set_init(&set, FD_SETSIZE);
  NETSNMP_LARGE_FD_ZERO(&set);
  int count = 0;
  int block = 1;
  timeval left{};
  snmp_sess_select_info2(m_session, &count, &set, &left, &block);
  netsnmp_large_fd_set_cleanup(&set);
  // A pending request always has a time-out; a second is only a bound should it have none.
  timeout = block != 0 ? std::chrono::milliseconds(1000)
                       : std::chrono::milliseconds(left.tv_sec * 1000 + (left.tv_usec + 999) / 1000);
  return true;
}

bool TSnmpManager::ContinueGet(bool readable) {
  if (m_answered || m_session == nullptr) return true;
  if (readable) {
    netsnmp_large_fd_set set;
    netsnmp_large_fd_set_init(&set, FD_SETSIZE);
    NETSNMP_LARGE_FD_ZERO(&set);
    // Only the socket: the time-out GetWait also reads is not needed to read the answer.
    const int descriptor = SessionSocket(m_session);
    if (descriptor >= 0) NETSNMP_LARGE_FD_SET(descriptor, &set);
    snmp_sess_read2(m_session, &set);
    netsnmp_large_fd_set_cleanup(&set);
  }
  // Retransmits when a try's time has passed, and ends the request once the last has.
  if (!m_answered) snmp_sess_timeout(m_session);
  return m_answered;
}

bool TSnmpManager::EndGet(TString& value, uint8_t& type) {
  if (!m_answered) {
    m_errorText = "Get request time out";
    return false;
  }
  value = m_answerText;
  type = m_answerType;
  return m_answerOk;
}

bool TSnmpManager::GetValue(const TString& oid, TString& value, uint8_t& type) {
  return Request(SNMP_MSG_GET, oid, nullptr, 0, &value, &type);
}

bool TSnmpManager::SetValue(const TString& oid, const void* value, uint8_t type) {
  if (value == nullptr) {
    m_errorText = ErrorStatusText(3);
    return false;
  }
  return Request(SNMP_MSG_SET, oid, value, type, nullptr, nullptr);
}

// ifNumber first (its failure ends the read), then the ifDescr column walked with GetNext:
// the number of each description is the device's own ifIndex, gaps included.
bool TSnmpManager::ReadInterfaces(std::vector<std::pair<TString, uint32_t>>& interfaces) {
  TString countText;
  uint8_t type = 0;
  if (!GetValue(OidText(kIfNumber, sizeof(kIfNumber) / sizeof(kIfNumber[0])), countText,
                type)) {
    return false;
  }
  if (std::strtol(countText.CStr(), nullptr, 10) <= 0) return true;
  oid last[MAX_OID_LEN];
  std::copy(std::begin(kIfDescr), std::end(kIfDescr), last);
  std::size_t lastLength = kIfDescrLength;
  uint32_t lastIndex = 0;
  for (int step = 0; step < kWalkLimit; ++step) {
    netsnmp_pdu* request = snmp_pdu_create(SNMP_MSG_GETNEXT);
    snmp_add_null_var(request, last, lastLength);
    netsnmp_pdu* response = nullptr;
    const int status = snmp_sess_synch_response(m_session, request, &response);
    bool more = false;
    if (status == STAT_SUCCESS && response != nullptr && response->errstat == SNMP_ERR_NOERROR &&
        response->variables != nullptr) {
      const variable_list& variable = *response->variables;
      if (variable.name_length == kIfDescrLength + 1 &&
          std::equal(std::begin(kIfDescr), std::end(kIfDescr), variable.name) &&
          variable.name[kIfDescrLength] > lastIndex &&
          variable.name[kIfDescrLength] <= UINT32_MAX) {
        lastIndex = static_cast<uint32_t>(variable.name[kIfDescrLength]);
        TString description;
        if (SnmpValueText(variable, description)) interfaces.emplace_back(description, lastIndex);
        std::copy(variable.name, variable.name + variable.name_length, last);
        lastLength = variable.name_length;
        more = true;
      }
    }
    if (response != nullptr) snmp_free_pdu(response);
    if (!more) break;
  }
  return true;
}

bool TSnmpManager::ListInterfaces(std::vector<TString>& descriptions) {
  std::vector<std::pair<TString, uint32_t>> interfaces;
  if (!ReadInterfaces(interfaces)) return false;
  for (auto& entry : interfaces) descriptions.push_back(std::move(entry.first));
  return true;
}

bool TSnmpManager::ResolveInterfaceOid(const TString& text, TString& value, uint8_t& type) {
  const std::size_t at = text.View().find('@');
  if (at == std::string_view::npos) {
    m_errorText = "OID String must be formated as OID@Interface";
    return false;
  }
  const TString oidPart(text.View().substr(0, at));
  const TString interfaceName(text.View().substr(at + 1));
  std::vector<std::pair<TString, uint32_t>> interfaces;
  if (!ReadInterfaces(interfaces)) {
    m_errorText = "Cannot query interface count from ifNumber";
    return false;
  }
  for (const auto& entry : interfaces) {
    if (entry.first == interfaceName) {
      return GetValue(TString::Formatted("%s.%u", oidPart.CStr(), entry.second), value, type);
    }
  }
  m_errorText = TString::Formatted("Interface %s not found", interfaceName.CStr());
  return false;
}

bool TSnmpManager::StartTrapCollector() {
  if (m_trapThread) return true;
  if (m_collector.initSettings != nullptr) {
    m_collector.port = m_collector.initSettings->GetSnmpTrapPort();
    m_collector.maxTraps = static_cast<uint32_t>(m_collector.initSettings->GetSnmpTrapMax());
  }
  if (platform::Error error =
          m_trapSocket.Bind(platform::SocketAddress::AnyIPv4(m_collector.port))) {
    m_trapSocket.Close();
    return false;
  }
  // Room for a burst (a switch's link flaps, many devices at once) while a batch is stored;
  // the kernel caps it at its own maximum, and a smaller buffer still works.
  const int receiveBuffer = 1 << 20;
  (void)m_trapSocket.SetOption(SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer));
  if (platform::Error error = m_stopEvent.Open()) {
    m_trapSocket.Close();
    return false;
  }
  m_trapPort.store(m_trapSocket.LocalPort());
  m_trapThread = std::make_unique<platform::Thread>("SNMP trap collector",
                                                    [this] { TrapCollectorThread(); });
  if (m_trapThread->Start() != 0) {
    m_trapThread.reset();
    m_stopEvent.Close();
    m_trapSocket.Close();
    m_trapPort.store(0);
    return false;
  }
  return true;
}

void TSnmpManager::StopTrapCollector() {
  if (!m_trapThread) return;
  m_stopEvent.Set();
  m_trapThread->Join();
  m_trapThread.reset();
  m_stopEvent.Close();
  m_trapSocket.Close();
  m_trapPort.store(0);
}

void TSnmpManager::TrapCollectorThread() {
  platform::WaitSet waitSet;
  const std::size_t socketEntry = waitSet.Add(m_trapSocket, platform::Socket::Ready::kReadable);
  waitSet.Add(m_stopEvent);
  std::vector<uint8_t> buffer(65536);
  TSnmpTrapArray batch;
  m_lastPurge = m_clock.SteadyNow();
  for (;;) {
    std::size_t ready = 0;
    if (platform::Error error = waitSet.Wait(std::chrono::milliseconds(1000), ready)) {
      // poll itself failed: nothing to do but try again, without spinning.
      if (m_stopEvent.Wait(std::chrono::milliseconds(100))) break;
      continue;
    }
    if (m_stopEvent.IsSet()) break;
    if (waitSet.IsReady(socketEntry)) {
      for (int i = 0; i < kBatchLimit; ++i) {
        platform::UdpEndpoint::Datagram datagram;
        if (m_trapSocket.ReceiveFrom(buffer.data(), buffer.size(), datagram,
                                     std::chrono::milliseconds(0))) {
          break;
        }
        TSnmpTrap trap;
        if (datagram.truncated) continue;
        if (!DecodeSnmpTrap(buffer.data(), datagram.size, trap)) {
          if (IsSnmpV2cNotification(buffer.data(), datagram.size)) {
            NoteV2cTrap(datagram.from.Host());
          }
          continue;
        }
        trap.receiveTime = UnixSeconds(m_clock);
        if (datagram.from.Family() == AF_INET) trap.sourceAddress = TString(datagram.from.Host());
        batch.push_back(std::move(trap));
      }
    }
    // Age removes traps whatever the traffic: at least once a minute, and at once when the
    // oldest trap is due.
    const platform::Clock::SteadyTime now = m_clock.SteadyNow();
    bool due = now - m_lastPurge >= kPurgeInterval;
    if (!due && m_trapLock.Acquire(std::chrono::milliseconds(0))) {
      due = !m_traps.empty() &&
            TrapAge(UnixSeconds(m_clock), m_traps.front().receiveTime) > kTrapLifetimeSeconds;
      m_trapLock.Release();
    }
    if (due) {
      PurgeTraps();
      m_lastPurge = now;
    }
    // After the purge, so that a trap seen in the store means the purge before it ran.
    // A batch the store could not take waits for the next round.
    if (!batch.empty()) StoreTraps(batch);
  }
}

void TSnmpManager::StoreTraps(TSnmpTrapArray& batch) {
  if (!m_trapLock.Acquire(kCollectorLockWait)) return;
  for (TSnmpTrap& trap : batch) m_traps.push_back(std::move(trap));
  batch.clear();
  std::size_t dropped = 0;
  const std::size_t maximum = std::max<uint32_t>(m_collector.maxTraps, 1);
  if (m_traps.size() > maximum) {
    dropped = m_traps.size() - maximum;
    m_traps.erase(m_traps.begin(), m_traps.begin() + static_cast<std::ptrdiff_t>(dropped));
  }
  m_trapLock.Release();
  if (dropped != 0 && m_collector.log) {
    m_collector.log(TString::Formatted(
        "SNMP trap store full (%u traps): dropped the %zu oldest",
        static_cast<unsigned>(maximum), dropped));
  }
}

void TSnmpManager::NoteV2cTrap(const std::string& sender) {
  const uint64_t count = m_v2cTraps.fetch_add(1) + 1;
  const platform::Clock::SteadyTime now = m_clock.SteadyNow();
  auto known = m_v2cLogged.find(sender);
  if (known != m_v2cLogged.end() && now - known->second < kV2cLogInterval) return;
  if (known == m_v2cLogged.end() && m_v2cLogged.size() >= kV2cSenderLimit) {
    std::erase_if(m_v2cLogged,
                  [&](const auto& entry) { return now - entry.second >= kV2cLogInterval; });
    if (m_v2cLogged.size() >= kV2cSenderLimit) return;
  }
  m_v2cLogged[sender] = now;
  if (m_collector.log) {
    m_collector.log(TString::Formatted(
        "SNMP v2c trap from %s dropped: the trap collector takes SNMP v1 traps only (%llu v2c "
        "traps dropped since the start)",
        sender.c_str(), static_cast<unsigned long long>(count)));
  }
}

void TSnmpManager::PurgeTraps() {
  if (!m_trapLock.Acquire(kReaderLockWait)) return;
  const uint32_t now = UnixSeconds(m_clock);
  m_traps.erase(std::remove_if(m_traps.begin(), m_traps.end(),
                               [now](const TSnmpTrap& trap) {
                                 return TrapAge(now, trap.receiveTime) > kTrapLifetimeSeconds;
                               }),
                m_traps.end());
  m_trapLock.Release();
}

bool TSnmpManager::GetTraps(const TString& address1, const TString& address2,
                            const TString& community, TSnmpTrapArray& traps) {
  if (!m_trapLock.Acquire(kReaderLockWait)) return false;
  const std::size_t before = traps.size();
  auto keep = [&](const TSnmpTrap& trap) {
    // An empty agent address (not four octets) is never taken out by address.
    const bool match = !trap.agentAddress.IsEmpty() &&
                       (trap.agentAddress == address1 || trap.agentAddress == address2) &&
                       (community.IsEmpty() || trap.community == community);
    return !match;
  };
  auto split = std::stable_partition(m_traps.begin(), m_traps.end(), keep);
  for (auto it = split; it != m_traps.end(); ++it) traps.push_back(std::move(*it));
  m_traps.erase(split, m_traps.end());
  m_trapLock.Release();
  return traps.size() > before;
}

bool TSnmpManager::GetTrapCount(std::size_t& count) {
  if (!m_trapLock.Acquire(kReaderLockWait)) return false;
  count = m_traps.size();
  m_trapLock.Release();
  return true;
}

}  // namespace ov
