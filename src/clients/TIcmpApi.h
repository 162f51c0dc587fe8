// TIcmpApi: the server's ICMP client. A ping run sends every one of its echo requests without
// data to one host and gives the average reply time of the answered ones and the share that
// went unanswered (0xFFFFFFFF and 100 % when none was answered); a trace route sends echoes with rising time-to-live and lists one hop per
// time-to-live. The echoes go through a platform::IcmpSocket (a raw socket, else a ping
// socket), opened for each run and closed after it. A plain local object made for one use by
// one thread; objects of several threads run side by side.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "clients/TTraceHopArray.h"
#include "foundation/TString.h"
#include "platform/Clock.h"
#include "platform/IcmpSocket.h"

namespace ov {

class TIcmpApi {
 public:
  // The average of a run whose echoes all went unanswered.
  static constexpr uint32_t kNoAverage = 0xFFFFFFFF;
  // How long one echo of a ping run, and one of a trace route, waits for its answer.
  static constexpr std::chrono::milliseconds kEchoTimeout{6000};
  static constexpr std::chrono::milliseconds kHopTimeout{2000};
  // The pause after each answered echo of a ping run, and between two hops.
  static constexpr std::chrono::milliseconds kEchoPause{5};
  static constexpr std::chrono::milliseconds kHopPause{1};
  static constexpr int kPingTimeToLive = 255;
  static constexpr int kMaxHops = 255;
  // A trace ends at its 11th unanswered hop.
  static constexpr uint32_t kMaxUnansweredHops = 10;

  // Turns a hop's address text into its host name (the text itself when it has none).
  using NameLookup = std::function<TString(const TString&)>;

  // The system's echo socket (a raw socket, else a ping socket), the real clock and the
  // system's reverse look-up.
  TIcmpApi();
  // A socket layer, clock and look-up of the caller's (tests script them).
  TIcmpApi(std::unique_ptr<platform::IcmpSocket> socket, const platform::Clock& clock,
           NameLookup lookup = nullptr);
  ~TIcmpApi();
  TIcmpApi(const TIcmpApi&) = delete;
  TIcmpApi& operator=(const TIcmpApi&) = delete;

  // Opens the echo socket; false (GetErrorText says why) when neither kind could be opened.
  bool Load();
  // Pings the dotted IPv4 address `count` times (0 counts as 1), each echo sent whatever
  // became of the one before. average gets the mean reply time in ms of the answered echoes
  // (remainder dropped), loss the unanswered ones in percent of the count; kNoAverage and
  // 100.0 when none was answered. A text that is not a dotted address sends nothing and
  // counts as unanswered. False, with the out values untouched, only when the socket could
  // not be opened.
  bool Ping(const TString& address, uint32_t count, uint32_t& average, float& loss);
  // Appends one hop per time-to-live tried, from 1 up, until the destination answers, at most
  // kMaxHops, or the 11th hop went unanswered. A text that is not a dotted address adds no
  // hop. False only when the socket could not be opened.
  bool Traceroute(const TString& address, TTraceHopArray& hops);

  // How long each echo of a ping run waits for its answer, in place of kEchoTimeout (tests
  // shorten it, so that a dropped echo costs them little).
  void SetEchoTimeout(std::chrono::milliseconds timeout) { m_echoTimeout = timeout; }

  // Why the last Load failed.
  const TString& GetErrorText() const { return m_errorText; }

 private:
  // Sends one echo and waits for the answer that matches it (identifier, sequence number and
  // destination). False when none came within the time-out; rtt gets the reply time in ms.
  bool Echo(uint32_t destination, int timeToLive, std::chrono::milliseconds timeout,
            platform::IcmpAnswer& answer, uint32_t& rtt);

  std::unique_ptr<platform::IcmpSocket> m_socket;
  const platform::Clock& m_clock;
  NameLookup m_lookup;
  uint16_t m_sequence = 0;
  std::chrono::milliseconds m_echoTimeout = kEchoTimeout;
  TString m_errorText;
};

}  // namespace ov
