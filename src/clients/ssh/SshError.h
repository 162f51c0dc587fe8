// The error family of the SSH2 library: SSH::Err for configuration errors, and its two kinds
// for protocol violations that end the connection (CauseToDisconnect) and refused channel
// opens (ChannelOpenFailure). Values, raised by value and caught by reference; thread-safe.
#pragma once

#include <cryptopp/cryptlib.h>

#include <cstdint>
#include <string>

namespace ov::SSH {

// SSH_MSG_DISCONNECT reasons this library raises (RFC 4250 section 4.2.2).
constexpr uint32_t kDisconnectProtocolError = 2;
constexpr uint32_t kDisconnectKeyExchangeFailed = 3;
constexpr uint32_t kDisconnectMacError = 5;
constexpr uint32_t kDisconnectCompressionError = 6;
constexpr uint32_t kDisconnectByApplication = 11;

class Err : public CryptoPP::Exception {
 public:
  // The text becomes "SSH: " + text.
  Err(ErrorType kind, const std::string& text) : CryptoPP::Exception(kind, "SSH: " + text) {}
};

// An error that the peer is told about: a reason code, a description and a language tag.
class ReasonedErr : public Err {
 public:
  uint32_t ReasonCode() const { return m_reasonCode; }
  const std::string& Description() const { return m_description; }
  const std::string& LanguageTag() const { return m_languageTag; }

 protected:
  // The text becomes "SSH: " + kind + description.
  ReasonedErr(const char* kind, uint32_t reasonCode, const std::string& description,
              const std::string& languageTag)
      : Err(OTHER_ERROR, kind + description),
        m_reasonCode(reasonCode),
        m_description(description),
        m_languageTag(languageTag) {}

 private:
  uint32_t m_reasonCode;
  std::string m_description;
  std::string m_languageTag;
};

// A protocol violation that ends the connection with SSH_MSG_DISCONNECT.
class CauseToDisconnect : public ReasonedErr {
 public:
  CauseToDisconnect(uint32_t reasonCode, const std::string& description,
                    const std::string& languageTag = "en")
      : ReasonedErr("cause to disconnect: ", reasonCode, description, languageTag) {}
};

// A channel open the peer refused (SSH_OPEN_* reason).
class ChannelOpenFailure : public ReasonedErr {
 public:
  ChannelOpenFailure(uint32_t reasonCode, const std::string& description,
                     const std::string& languageTag = "en")
      : ReasonedErr("channel open failure: ", reasonCode, description, languageTag) {}
};

// A protocol error (reason 2) with the description.
[[noreturn]] void ThrowProtocolError(const std::string& description);

// "SSH_DISCONNECT_..." for codes 1 to 15, else the code followed by " (unrecognized)".
std::string DisconnectReasonName(uint32_t code);
// "SSH_OPEN_..." for codes 1 to 4, else the code followed by " (unrecognized)".
std::string ChannelOpenFailureName(uint32_t code);

}  // namespace ov::SSH
