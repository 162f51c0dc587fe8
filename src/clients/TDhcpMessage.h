// TDhcpMessage: one DHCP (BOOTP) message, built field by field and turned into bytes, or read
// from the bytes of a datagram. Header fields of more than one byte are held in network order,
// as on the wire. Decoding is lenient about what a server sends but never reads past the
// bytes it is given, whatever they hold. One thread per object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ov {

// One option: its code and its data (at most 255 bytes, the most a length byte can say).
struct TDhcpOption {
  uint8_t code = 0;
  std::vector<uint8_t> data;
};

class TDhcpMessage {
 public:
  static constexpr std::size_t kHeaderSize = 236;
  // The header and the magic cookie: where the options start.
  static constexpr std::size_t kOptionsStart = 240;
  static constexpr std::size_t kMaxOptionLength = 255;
  static constexpr uint8_t kPadOption = 0;
  static constexpr uint8_t kEndOption = 255;
  static constexpr uint8_t kMessageTypeOption = 53;

  // A request over Ethernet with transaction id 4242 and the broadcast flag.
  TDhcpMessage();

  void SetOp(uint8_t op) { m_op = op; }
  void SetHardwareType(uint8_t type) { m_htype = type; }
  void SetHardwareLength(uint8_t length) { m_hlen = length; }
  // The next three take host values.
  void SetTransactionId(uint32_t id);
  void SetSeconds(uint16_t seconds);
  void SetFlags(uint16_t flags);
  // Copies the bytes before the terminating zero (at most 16) into chaddr and sets hlen to
  // their count. The bytes are taken as they are, not converted from a text form.
  void SetClientHardwareAddress(const char* address);

  // Appends an option with a copy of the data; false (nothing added) for more than 255 bytes,
  // which the length byte cannot say.
  bool AddOption(uint8_t code, const void* data, std::size_t length);
  // Zeroes every header field and drops all options.
  void Clear();

  // The header, the magic cookie, the options in order, the end option, then zeros to a
  // multiple of 4 bytes.
  std::vector<uint8_t> Encode() const;
  // Replaces the content by the message in the bytes. Fewer than 236 bytes leave it empty;
  // the cookie is not checked; a 0 byte among the options is padding, 255 ends them, and an
  // option cut short by the end of the bytes ends the reading (the options before it stay).
  void Decode(const uint8_t* bytes, std::size_t length);

  // Whether the message holds a message-type option whose first data byte is the value.
  bool HasMessageType(uint8_t type) const;

  uint8_t GetOp() const { return m_op; }
  uint8_t GetHardwareType() const { return m_htype; }
  uint8_t GetHardwareLength() const { return m_hlen; }
  uint8_t GetHops() const { return m_hops; }
  // Host values.
  uint32_t GetTransactionId() const;
  uint16_t GetSeconds() const;
  uint16_t GetFlags() const;
  // The addresses in network order (as from inet_pton or a sockaddr).
  void SetClientAddress(uint32_t address) { m_ciaddr = address; }
  void SetYourAddress(uint32_t address) { m_yiaddr = address; }
  void SetServerAddress(uint32_t address) { m_siaddr = address; }
  void SetGatewayAddress(uint32_t address) { m_giaddr = address; }
  // The addresses as held, in network order (ready for inet_ntop or a sockaddr).
  uint32_t GetClientAddress() const { return m_ciaddr; }
  uint32_t GetYourAddress() const { return m_yiaddr; }
  uint32_t GetServerAddress() const { return m_siaddr; }
  uint32_t GetGatewayAddress() const { return m_giaddr; }
  const uint8_t* GetClientHardwareAddress() const { return m_chaddr; }
  const std::vector<TDhcpOption>& GetOptions() const { return m_options; }

 private:
  uint8_t m_op = 0;
  uint8_t m_htype = 0;
  uint8_t m_hlen = 0;
  uint8_t m_hops = 0;
  uint32_t m_xid = 0;
  uint16_t m_secs = 0;
  uint16_t m_flags = 0;
  uint32_t m_ciaddr = 0;
  uint32_t m_yiaddr = 0;
  uint32_t m_siaddr = 0;
  uint32_t m_giaddr = 0;
  uint8_t m_chaddr[16] = {};
  uint8_t m_sname[64] = {};
  uint8_t m_file[128] = {};
  std::vector<TDhcpOption> m_options;
};

}  // namespace ov
