#include "clients/TTelnetParser.h"

namespace ov {

int TTelnetParser::Take(uint8_t byte, std::string& answers) {
  switch (m_state) {
    case State::kData:
      if (byte == kIac) {
        m_state = State::kCommand;
        return kNoData;
      }
      // No option is agreed that leaves the network virtual terminal, where NUL is a no-op
      // and CR NUL a bare CR (telnetd sends one where a CR LF falls apart between two reads
      // of its terminal): a NUL kept would end the collected text early.
      if (byte == 0) return kNoData;
      return byte;
    case State::kCommand:
      if (byte == kIac) {
        m_state = State::kData;
        return kIac;
      }
      if (byte >= kWill) {
        m_verb = byte;
        m_state = State::kOption;
      } else if (byte == kSb) {
        m_state = State::kSubnegotiation;
      } else {
        m_state = State::kData;
      }
      return kNoData;
    case State::kOption:
      m_state = State::kData;
      if (m_verb == kDo && byte == kEcho) {
        answers += {static_cast<char>(kIac), static_cast<char>(kWill), static_cast<char>(kEcho)};
      } else if (byte != kEcho && m_verb == kWill) {
        // The refusal of a WILL is DONT: a telnetd that offers authentication waits for it
        // and never shows its log-in prompt after a WONT.
        answers += {static_cast<char>(kIac), static_cast<char>(kDont), static_cast<char>(byte)};
      } else if (byte != kEcho && m_verb != kDont) {
        answers += {static_cast<char>(kIac), static_cast<char>(kWont), static_cast<char>(byte)};
      }
      return kNoData;
    case State::kSubnegotiation:
      if (byte == kIac) m_state = State::kSubnegotiationIac;
      return kNoData;
    case State::kSubnegotiationIac:
      // IAC SE ends it; IAC IAC is a data byte inside it, and anything else stays inside.
      m_state = byte == kSe ? State::kData : State::kSubnegotiation;
      return kNoData;
  }
  return kNoData;
}

}  // namespace ov
