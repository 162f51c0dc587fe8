// Reads arbitrary bytes as a message to the XML command port (any host that reaches the port
// may send one): deciphered under a fixed test key and parsed as a request; a parsed log-on
// never invents a name or password, and a reply enciphers back to the same text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "clients/TXmlCommandPort.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ov::TXmlCommandPort::TKey key{};
  Check(ov::TXmlCommandPort::ParseKey(ov::TString("123456789012"), key));
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string text;
  const int padded = ov::TXmlCommandPort::Decipher(key, bytes, text);
  Check(padded % 8 == 0 && static_cast<size_t>(padded) >= size && text.size() == size);
  const ov::TXmlCommandPort::TRequest request = ov::TXmlCommandPort::ParseRequest(text);
  if (request.kind != ov::TXmlCommandPort::TRequest::Kind::kLogon) {
    Check(request.userName.IsEmpty() && request.password.IsEmpty());
  }
  // The raw bytes as a request too: a peer with the right key sends exactly these.
  const ov::TXmlCommandPort::TRequest plain = ov::TXmlCommandPort::ParseRequest(bytes);
  Check(plain.userName.View().find_first_of("<>") == std::string_view::npos);

  std::string sealed;
  const int length = ov::TXmlCommandPort::Encipher(key, bytes, sealed);
  std::string opened;
  ov::TXmlCommandPort::Decipher(key, sealed, opened);
  Check(static_cast<size_t>(length) == sealed.size());
  Check(opened.compare(0, size, bytes) == 0);
  return 0;
}
