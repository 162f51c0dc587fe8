// TTelnetParser: separates the Telnet commands from the data in the bytes a Telnet server
// sends and makes the answers of a client that refuses every option but the server's echo.
// Its state lasts across reads, so a command cut by the end of one read is completed by the
// next. Bytes come from the network: any value in any order is handled. One thread.
#pragma once

#include <cstdint>
#include <string>

namespace ov {

class TTelnetParser {
 public:
  static constexpr uint8_t kIac = 255;
  static constexpr uint8_t kDont = 254;
  static constexpr uint8_t kDo = 253;
  static constexpr uint8_t kWont = 252;
  static constexpr uint8_t kWill = 251;
  static constexpr uint8_t kSb = 250;
  static constexpr uint8_t kSe = 240;
  static constexpr uint8_t kEcho = 1;
  // What Take returns for a byte that belongs to a command.
  static constexpr int kNoData = -1;

  // Takes the next byte: the data byte (1 to 255; IAC IAC is the data byte 255) or kNoData
  // (also for a NUL, a no-op of the network virtual terminal).
  // Answers to a completed command are appended to `answers`:
  //   DO ECHO -> WILL ECHO; WILL, WONT or DONT ECHO -> none; DONT other -> none;
  //   WILL other -> DONT other; WONT or DO other -> WONT other. Two-byte commands (NOP, GA
  //   ...) get none, and a
  //   subnegotiation (SB ... IAC SE) is skipped whole.
  int Take(uint8_t byte, std::string& answers);

 private:
  enum class State { kData, kCommand, kOption, kSubnegotiation, kSubnegotiationIac };
  State m_state = State::kData;
  uint8_t m_verb = 0;
};

}  // namespace ov
