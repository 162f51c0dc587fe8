#include "clients/ssh/KexInitInfo.h"

#include <cryptopp/filters.h>

#include "clients/ssh/SshError.h"

namespace ov::SSH {

namespace {

void SetPair(std::string& clientToServer, std::string& serverToClient, const std::string& list,
             int direction) {
  if (direction == CLIENT_TO_SERVER || direction == BOTH_DIRECTIONS) clientToServer = list;
  if (direction == SERVER_TO_CLIENT || direction == BOTH_DIRECTIONS) serverToClient = list;
}

}  // namespace

void KexInitInfo::SetEncryptionAlgorithms(const std::string& list, int direction) {
  SetPair(encryption_algorithms_client_to_server, encryption_algorithms_server_to_client, list,
          direction);
}

void KexInitInfo::SetMacAlgorithms(const std::string& list, int direction) {
  SetPair(mac_algorithms_client_to_server, mac_algorithms_server_to_client, list, direction);
}

void KexInitInfo::SetCompressionAlgorithms(const std::string& list, int direction) {
  SetPair(compression_algorithms_client_to_server, compression_algorithms_server_to_client, list,
          direction);
}

void KexInitInfo::Write(Sink& writer) const {
  WriteByte(writer, kMsgKexInit);
  WriteRaw(writer, cookie.data(), cookie.size());
  for (const std::string* list :
       {&kex_algorithms, &server_host_key_algorithms, &encryption_algorithms_client_to_server,
        &encryption_algorithms_server_to_client, &mac_algorithms_client_to_server,
        &mac_algorithms_server_to_client, &compression_algorithms_client_to_server,
        &compression_algorithms_server_to_client, &languages_client_to_server,
        &languages_server_to_client}) {
    WriteString(writer, *list);
  }
  WriteBoolean(writer, first_kex_packet_follows);
  WriteUint32(writer, 0);
}

void KexInitInfo::Read(Source& reader) {
  std::string whole;
  CryptoPP::StringSink copy(whole);
  reader.TransferAllTo(copy);
  CryptoPP::StringStore message(whole);
  ExpectMessageNumber(message, kMsgKexInit);
  KexInitInfo read;
  ReadRaw(message, read.cookie.data(), read.cookie.size());
  for (std::string* list :
       {&read.kex_algorithms, &read.server_host_key_algorithms,
        &read.encryption_algorithms_client_to_server,
        &read.encryption_algorithms_server_to_client, &read.mac_algorithms_client_to_server,
        &read.mac_algorithms_server_to_client, &read.compression_algorithms_client_to_server,
        &read.compression_algorithms_server_to_client, &read.languages_client_to_server,
        &read.languages_server_to_client}) {
    ReadString(message, *list);
  }
  read.first_kex_packet_follows = ReadBoolean(message);
  ReadUint32(message);  // reserved
  read.payload = std::move(whole);
  *this = std::move(read);
}

std::string NegotiateAlgorithm(const std::string& clientList, const std::string& serverList) {
  if (clientList.empty()) return {};
  for (const std::string_view name : SplitNameList(clientList)) {
    if (!name.empty() && NameListContains(serverList, name)) return std::string(name);
  }
  return {};
}

void ExpectMessageNumber(Source& reader, uint8_t expected) {
  const uint8_t number = ReadByte(reader);
  if (number != expected) {
    ThrowProtocolError("unexpected message number " + std::to_string(number) + ", should be " +
                       std::to_string(expected));
  }
}

}  // namespace ov::SSH
