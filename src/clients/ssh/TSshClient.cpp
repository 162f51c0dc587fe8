#include "clients/ssh/TSshClient.h"

#include <arpa/inet.h>
#include <cryptopp/osrng.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "clients/ssh/Algorithms.h"
#include "clients/ssh/KeyExchange.h"
#include "clients/ssh/PacketReceiver.h"
#include "clients/ssh/PacketSender.h"
#include "clients/ssh/ResolveHostNameParams.h"
#include "clients/ssh/SocketPipe.h"
#include "clients/ssh/TSshExecSession.h"
#include "clients/ssh/TSshKnownHosts.h"
#include "clients/ssh/TransportState.h"
#include "core/IAgentContext.h"
#include "foundation/ErrorText.h"
#include "platform/Resolver.h"
#include "platform/TcpStream.h"
#include "platform/WaitSet.h"

namespace ov {

namespace {

constexpr uint32_t kDisconnectByApplication = 11;
constexpr auto kRound = std::chrono::milliseconds(1000);
constexpr auto kSessionTurn = std::chrono::milliseconds(100);
// The error of a session the manager's stop ended; the test has no outcome then.
constexpr const char* kStoppedText = "The test was stopped with the server";
// How long one write of the session may find no room in the socket.
constexpr auto kSendTimeout = std::chrono::seconds(60);

// A failure with the system's own text, as the event log shows it, not a bare code.
std::string Failure(const char* what, const std::string& reason) {
  return std::string(what) + ": " + reason;
}

// The modern list, extended by the older names when they are allowed.
std::string WithLegacy(const std::string& setting, const std::string& modern,
                       const std::string& extended, bool legacy) {
  return legacy && setting == modern ? extended : setting;
}

// The recorded key's algorithms first, so the peer signs with the key that is trusted.
std::string PreferHostKeyType(const std::string& list, const std::string& type) {
  std::string first, rest;
  for (std::string_view name : SSH::SplitNameList(list)) {
    std::string& target = SSH::HostKeyTypeOf(std::string(name)) == type ? first : rest;
    if (!target.empty()) target += ",";
    target += name;
  }
  if (first.empty()) return rest;
  return rest.empty() ? first : first + "," + rest;
}

std::string AbruptEndText(int code) {
  switch (code) {
    case ECONNABORTED:
      return "Connection terminated abruptly (ECONNABORTED)";
    case ECONNRESET:
      return "Connection terminated abruptly (ECONNRESET)";
    case ETIMEDOUT:
      return "Connection terminated abruptly (ETIMEDOUT)";
    default:
      return {};
  }
}

}  // namespace

TSshClient::TSshClient(std::string appNameAndVersion)
    : m_sAppNameAndVersion(std::move(appNameAndVersion)),
      m_hShutdownEvent(&m_hOwnEvent),
      m_sEncryptionAlgs(SSH::SupportedCiphers(false)),
      m_sMacAlgs(SSH::SupportedMacs(false)),
      m_sCompressionAlgs("none") {
  if (platform::Error e = m_hOwnEvent.Open()) m_sError = "CreateEvent() failed: " + e.Text();
}

TSshClient::~TSshClient() {
  CryptoPP::SecureWipeBuffer(reinterpret_cast<CryptoPP::byte*>(m_sPassword.data()),
                             m_sPassword.size());
}

void TSshClient::Log(const std::string& text) const {
  if (m_pContext) m_pContext->LogSystemMessage(TString(text), 0);
}

bool TSshClient::AcceptHostKey(const std::string& blob) {
  if (m_sKnownHostsPath.empty()) return false;
  TSshKnownHosts store(m_sKnownHostsPath);
  std::string recorded, error;
  switch (store.Check(m_sHost, m_nPort, blob, recorded, error)) {
    case TSshKnownHosts::Result::kMatches:
      return true;
    case TSshKnownHosts::Result::kRecorded:
      Log("SSH2: host key of " + TSshKnownHosts::HostPattern(m_sHost, m_nPort) +
          " recorded on first use: " + TSshKnownHosts::KeyTypeOf(blob) + " " +
          TSshKnownHosts::Fingerprint(blob));
      return true;
    case TSshKnownHosts::Result::kChanged:
      Log("SSH2: host key of " + m_sHost + " port " + std::to_string(m_nPort) +
          " changed: recorded " + TSshKnownHosts::Fingerprint(recorded) + ", offered " +
          TSshKnownHosts::Fingerprint(blob));
      return false;
    case TSshKnownHosts::Result::kStoreFailed:
      Log("SSH2: host key of " + m_sHost + " port " + std::to_string(m_nPort) +
          " could not be recorded: " + error);
      return false;
  }
  return false;
}

bool TSshClient::Execute(const std::string& host, uint32_t port, const std::string& userName,
                         const std::string& password, const std::string& command) {
  m_sHost = host;
  m_nPort = port;
  m_sUserName = userName;
  m_sPassword = password;
  m_sCommand = command;
  if (!m_hOwnEvent.IsOpen()) return false;
  try {
    Run();
    return true;
  } catch (const ErrMsg& error) {
    m_sError = error.what();
  } catch (const std::exception& error) {
    m_sError = std::string("std::exception caught: ") + error.what();
  } catch (...) {
    m_sError = "Unrecognized exception caught";
  }
  return false;
}

void TSshClient::Run() {
  if (m_nPort == 0 || m_nPort > 65535) throw ErrMsg("Target port number is out of range");
  for (char c : m_sAppNameAndVersion) {
    if (c < 0x20 || c > 0x7e || c == '(' || c == ')') {
      throw ErrMsg("m_sAppNameAndVersion contains invalid characters");
    }
  }
  const std::size_t first = m_sAppNameAndVersion.find_first_not_of(' ');
  m_sAppNameAndVersion =
      first == std::string::npos
          ? std::string()
          : m_sAppNameAndVersion.substr(first,
                                        m_sAppNameAndVersion.find_last_not_of(' ') - first + 1);
  if (m_sAppNameAndVersion.empty()) throw ErrMsg("m_sAppNameAndVersion must not be empty");
  if (m_sAppNameAndVersion.size() > 200) throw ErrMsg("m_sAppNameAndVersion is too large");
  const std::string ciphers = WithLegacy(m_sEncryptionAlgs, SSH::SupportedCiphers(false),
                                         SSH::SupportedCiphers(true), m_bLegacyAlgorithms);
  const std::string macs = WithLegacy(m_sMacAlgs, SSH::SupportedMacs(false),
                                      SSH::SupportedMacs(true), m_bLegacyAlgorithms);
  // "none" would send the session, password included, in clear or unauthenticated.
  if (SSH::NameListContains(ciphers, "none") ||
      !SSH::IsSupportedNameList(ciphers, SSH::SupportedCiphers(m_bLegacyAlgorithms))) {
    throw ErrMsg("m_sEncryptionAlgs is invalid or contains unsupported algorithms");
  }
  if (SSH::NameListContains(macs, "none") ||
      !SSH::IsSupportedNameList(macs, SSH::SupportedMacs(m_bLegacyAlgorithms))) {
    throw ErrMsg("m_sMacAlgs is invalid or contains unsupported algorithms");
  }
  if (!SSH::IsSupportedNameList(m_sCompressionAlgs, SSH::SupportedCompressions())) {
    throw ErrMsg("m_sCompressionAlgs is invalid or contains unsupported algorithms");
  }

  CryptoPP::AutoSeededRandomPool random;
  platform::WakeEvent& shutdown = *m_hShutdownEvent;

  // The address: a dotted IPv4 address as it is, a name through the resolver's worker.
  in_addr numeric{};
  uint32_t address = 0;
  if (inet_pton(AF_INET, m_sHost.c_str(), &numeric) == 1) {
    address = numeric.s_addr;
  } else {
    auto record = ResolveHostNameParams::Create();
    record->hostName = m_sHost;
    record->pick = random.GenerateByte();
    ResolveHostNameParams::Start(record);
    platform::WaitSet waits;
    waits.Add(shutdown);
    waits.Add(record->Done());
    uint32_t rounds = 0;
    while (true) {
      std::size_t ready = 0;
      const platform::Error waited = waits.Wait(kRound, ready);
      if (shutdown.IsSet()) throw ErrMsg("Shutdown event received during host name resolution");
      // The manager's stop ends the thread's waits at once: every later one would return at
      // once too, so the loop would spin; it ends here instead.
      if (waited && waited.Code() == ECANCELED) throw ErrMsg(kStoppedText);
      if (record->Done().IsSet()) break;
      if (++rounds >= m_nResolveTimeout) throw ErrMsg("Host name resolution timed out");
    }
    if (record->Error() != 0) {
      throw ErrMsg(Failure("Host name resolution failed",
                           platform::ResolverErrorText(record->Error())));
    }
    address = record->Address();
  }
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(static_cast<uint16_t>(m_nPort));
  peer.sin_addr.s_addr = address;
  const platform::SocketAddress target(reinterpret_cast<const sockaddr*>(&peer), sizeof peer);

  // The connection, in rounds of one second so a shutdown is seen between them; a round that
  // times out leaves the handshake running for the next.
  platform::TcpStream stream;
  for (uint32_t round = 0;; ++round) {
    if (round >= m_nConnectTimeout) throw ErrMsg("Connection attempt timed out");
    if (shutdown.IsSet()) throw ErrMsg("Shutdown event received while connecting");
    const platform::Error e = stream.Connect(target, kRound);
    if (!e) break;
    if (e.Code() != ETIMEDOUT) {
      throw ErrMsg(Failure("Connection attempt failed", GetLastErrorText(e.Code()).Str()));
    }
  }
  stream.SetNoDelay(true);

  SSH::TransportState transport(random, nullptr, -1);
  TSshExecSession session(
      *this, transport,
      new SSH::PacketSender(transport, new SSH::SocketSink(stream, kSendTimeout)));
  SSH::SocketSource source(stream,
                           new SSH::PacketReceiver(transport, new CryptoPP::Redirector(session)));

  try {
    session.SendIdentification(SSH::VersionInfo::FromAppName(m_sAppNameAndVersion));
    SSH::KexInitInfo offer = SSH::OfferedKexInit(m_bLegacyAlgorithms);
    if (!m_sKnownHostsPath.empty()) {
      const std::string recorded = TSshKnownHosts(m_sKnownHostsPath).Find(m_sHost, m_nPort);
      if (!recorded.empty()) {
        offer.SetHostKeyAlgorithms(PreferHostKeyType(offer.server_host_key_algorithms,
                                                     TSshKnownHosts::KeyTypeOf(recorded)));
      }
    }
    offer.SetEncryptionAlgorithms(ciphers, SSH::BOTH_DIRECTIONS);
    offer.SetMacAlgorithms(macs, SSH::BOTH_DIRECTIONS);
    offer.SetCompressionAlgorithms(m_sCompressionAlgs, SSH::BOTH_DIRECTIONS);
    session.SendKexInit(offer);
    const std::time_t start = std::time(nullptr);

    platform::WaitSet waits;
    SSH::WaitObjects objects;
    while (true) {
      waits.Clear();
      const std::size_t socketEntry = waits.Add(stream, platform::Socket::Ready::kReadable);
      waits.Add(shutdown);
      objects.clear();
      session.GetWaitObjects(objects);
      for (const platform::WakeEvent* object : objects) waits.Add(*object);
      std::size_t ready = 0;
      const platform::Error waited = waits.Wait(kSessionTurn, ready);
      if (shutdown.IsSet()) throw ErrMsg("Shutdown event received while connected to remote");
      // As above: a cancelled wait returns at once from now on, so the session ends here
      // rather than spinning until its time-out.
      if (waited && waited.Code() == ECANCELED) throw ErrMsg(kStoppedText);
      session.PumpAll();
      if (waits.IsReady(socketEntry)) {
        // Everything that is there now, so the window can be refilled at once.
        while (transport.incomingState != 7) {
          std::size_t received = 0;
          const platform::Error e = source.Receive(std::chrono::milliseconds(0), received);
          if (e && e.Code() == ETIMEDOUT) break;
          if (e) {
            const std::string abrupt = AbruptEndText(e.Code());
            throw ErrMsg(abrupt.empty() ? "Socket error: " + e.Text() : abrupt);
          }
          if (source.PeerClosed()) break;
        }
      }
      if (transport.incomingState == 7 || source.PeerClosed()) {
        if (session.GetDisconnectStatus() == SSH::Manager::kDisconnectReceived) {
          throw ErrMsg("Remote sent a disconnect message:\n" +
                       SSH::DisconnectReasonName(session.GetDisconnectReasonCode()) + "\n" +
                       session.GetDisconnectDescription());
        }
        throw ErrMsg("Remote closed the socket without sending a disconnect message");
      }
      session.ProcessChannels();
      const std::time_t now = std::time(nullptr);
      if (m_tExecRequested == 0) {
        if (now - start > static_cast<std::time_t>(m_nSessionTimeout)) {
          throw ErrMsg("Timeout while establishing SSH2 session");
        }
      } else {
        if (!session.HasChannels()) break;
        if (now - m_tExecRequested > static_cast<std::time_t>(m_nResponseTimeout)) {
          throw ErrMsg("Timeout while waiting for server to complete its response");
        }
      }
    }
    session.Disconnect(SSH::CauseToDisconnect(kDisconnectByApplication, "", "en"));
    stream.Shutdown(platform::TcpStream::Direction::kSend);
  } catch (const SSH::CauseToDisconnect& cause) {
    try {
      session.Disconnect(cause);
    } catch (const std::exception&) {
      // The peer may be gone; the cause is what the caller learns.
    }
    throw ErrMsg("Disconnect message sent:\n" + SSH::DisconnectReasonName(cause.ReasonCode()) +
                 "\n" + cause.Description());
  } catch (const ErrMsg&) {
    if (transport.incomingState != 7) {
      try {
        session.Disconnect(SSH::CauseToDisconnect(kDisconnectByApplication, "", "en"));
      } catch (const std::exception&) {
        // Best effort: the error already decided the outcome.
      }
    }
    throw;
  } catch (const std::exception&) {
    if (transport.incomingState != 7) {
      try {
        session.Disconnect(SSH::CauseToDisconnect(kDisconnectByApplication, "", "en"));
      } catch (const std::exception&) {
        // Best effort, as above.
      }
    }
    throw;
  }
}

}  // namespace ov
