#include "clients/ssh/TSshExecChannel.h"

#include <algorithm>
#include <cstdint>

#include "clients/ssh/Manager.h"
#include "clients/ssh/TSshClient.h"
#include "clients/ssh/TSshExecSession.h"

namespace ov {

namespace {
constexpr uint8_t kMsgChannelRequest = 98;
}  // namespace

uint32_t TSshExecChannel::WindowLimitOf(int64_t maxOutput) {
  return static_cast<uint32_t>(
      std::clamp<int64_t>(maxOutput, int64_t{kWindow}, int64_t{kLargestWindow}));
}

TSshExecChannel::TSshExecChannel(TSshClient& owner)
    : m_owner(owner), m_nWindow(WindowLimitOf(owner.m_nMaxOutput)) {
  localWindow = m_nWindow;
  localMaxPacket = kWindow;
}

void TSshExecChannel::OnOpenConfirmation(SSH::Manager&, SSH::Source&, SSH::Sink& output) {
  SSH::WriteByte(output, kMsgChannelRequest);
  SSH::WriteUint32(output, remoteNumber);
  SSH::WriteString(output, "exec");
  SSH::WriteBoolean(output, true);
  SSH::WriteString(output, m_owner.m_sCommand);
  output.MessageEnd();
  // The command gets no input.
  eofWanted = true;
  m_owner.m_tExecRequested = std::time(nullptr);
}

void TSshExecChannel::OnOpenFailure(SSH::Manager&, uint32_t reason,
                                    const std::string& description, const std::string&) {
  throw ErrMsg("Could not open session channel:\n" + SSH::ChannelOpenFailureName(reason) +
               "\n" + description);
}

void TSshExecChannel::OnRequestResult(SSH::Manager&, bool success) {
  if (!success) throw ErrMsg("The server rejected our exec request");
}

void TSshExecChannel::Collect(std::string& text, const CryptoPP::byte* bytes, size_t length) {
  const std::size_t cap = m_owner.m_nMaxOutput < 0 ? SIZE_MAX
                                                   : static_cast<std::size_t>(m_owner.m_nMaxOutput);
  const std::size_t held = m_owner.m_sStdout.size() + m_owner.m_sStderr.size();
  const std::size_t room = held >= cap ? 0 : cap - held;
  const std::size_t kept = std::min(room, length);
  text.append(reinterpret_cast<const char*>(bytes), kept);
  if (kept < length && !m_owner.m_bOutputCapped) {
    m_owner.m_bOutputCapped = true;
    m_owner.Log("SSH2: output of \"" + m_owner.m_sCommand + "\" on " + m_owner.m_sHost +
                " cut at " + std::to_string(cap) + " bytes");
  }
}

size_t TSshExecChannel::TOutputSink::Put2(const CryptoPP::byte* bytes, size_t length, int,
                                          bool) {
  if (!m_extended) m_channel.Collect(m_channel.m_owner.m_sStdout, bytes, length);
  return 0;
}

size_t TSshExecChannel::TOutputSink::ChannelPut2(const std::string& name,
                                                 const CryptoPP::byte* bytes, size_t length,
                                                 int messageEnd, bool blocking) {
  if (!m_extended || name.empty()) return Put2(bytes, length, messageEnd, blocking);
  if (name != SSH::ChannelNameOf(1)) return 0;
  TSshClient& owner = m_channel.m_owner;
  m_channel.Collect(owner.m_bMergeStderr ? owner.m_sStdout : owner.m_sStderr, bytes, length);
  return 0;
}

}  // namespace ov
