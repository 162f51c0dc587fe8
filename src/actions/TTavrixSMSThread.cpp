#include "actions/TTavrixSMSThread.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "core/IActionContext.h"
#include "core/TInitSettings.h"
#include "foundation/Escaping.h"
#include "platform/WaitSet.h"

namespace ov {

namespace {

using Clock = std::chrono::steady_clock;

// Waits until the port can be read or written, or the time-out passes.
bool WaitFor(const platform::SerialPort& port, platform::Socket::Ready ready,
             std::chrono::milliseconds timeout) {
  platform::WaitSet set;
  set.Add(port.Handle(), ready);
  std::size_t count = 0;
  return !set.Wait(std::max(timeout, std::chrono::milliseconds(0)), count) && count > 0;
}

std::chrono::milliseconds Left(Clock::time_point deadline) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
}

// The length of the valid UTF-8 sequence at text[at], 0 when none starts there.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = 0;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF) length = 3;
  else if (lead >= 0xF0 && lead <= 0xF4) length = 4;
  else return 0;
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
  }
  return length;
}

}  // namespace

TTavrixSMSThread::TTavrixSMSThread(IActionContext& context, const TTimeouts& timeouts)
    : m_context(context), m_timeouts(timeouts) {}

void TTavrixSMSThread::Log(const TString& text) { m_context.LogSystemMessage(text, 0); }

TString TTavrixSMSThread::PrepareText(const TString& text) {
  const std::string_view in = text.View();
  std::string out;
  out.reserve(in.size());
  for (std::size_t at = 0; at < in.size();) {
    const char c = in[at];
    if (c == '\0' || c == '\x1A' || c == '\x1B') {
      ++at;
      continue;
    }
    const std::size_t length = Utf8SequenceLength(in, at);
    if (length == 0) {
      // Not UTF-8: a lone A3 is the pound sign of a one-byte code page.
      out.push_back(c == '\xA3' ? ' ' : c);
      ++at;
    } else if (in.substr(at, length) == "\xC2\xA3") {
      out.push_back(' ');
      at += length;
    } else {
      out.append(in.substr(at, length));
      at += length;
    }
  }
  return TString(CutUtf8(out, kMaxTextBytes));
}

bool TTavrixSMSThread::NormaliseNumber(const TString& number, TString& normalised) {
  std::string out;
  bool digits = false;
  for (const char c : number.View()) {
    if (c >= '0' && c <= '9') {
      out.push_back(c);
      digits = true;
    } else if (c == '+' && out.empty()) {
      out.push_back(c);
    } else if (std::strchr(" -./()", c) == nullptr || c == '\0') {
      return false;
    }
  }
  if (!digits) return false;
  normalised = TString(out);
  return true;
}

bool TTavrixSMSThread::OpenPort() {
  m_port.Close();
  const char* name = m_portName.CStr();
  int n = 0;
  if (strncasecmp(name, "COM", 3) == 0 && name[3] >= '1' && name[3] <= '9') {
    char* end = nullptr;
    n = static_cast<int>(std::strtol(name + 3, &end, 10));
    if (*end != '\0') n = 0;
  }
  const TString device = n >= 1 && n <= TInitSettings::kComPortCount
                             ? m_context.GetInitSettings().GetComPortDevice(n)
                             : TString();
  int code = ENOENT;
  if (!device.IsEmpty()) {
    const platform::Error error = m_port.Open(device.Str());
    code = error ? error.Code() : 0;
  }
  if (code != 0) {
    Log(TString::Formatted("Cannot open serial port %s when sending SMS, error code %d (%s)", name,
                           code, std::strerror(code)));
    m_port.Close();
    return false;
  }
  // The time-outs need no setting here: every read and write waits on the port itself.
  platform::SerialPort::Line line;  // 9600 baud, no parity, 8 data bits, 1 stop bit
  if (platform::Error error = m_port.SetLine(line)) {
    Log(TString::Formatted("Can't set state of serial port %s when sending SMS, error code %d",
                           name, error.Code()));
    m_port.Close();
    return false;
  }
  if (platform::Error error = m_port.SetModemLines(true, true)) {
    Log(TString::Formatted(
        "Can't raise DTR and/or RTS on modem connectd to serial port %s when sending SMS, "
        "error code %d",
        name, error.Code()));
    m_port.Close();
    return false;
  }
  return true;
}

bool TTavrixSMSThread::WriteCommand(const TString& text) {
  std::string_view left = text.View();
  int failures = 0;
  while (!left.empty()) {
    const auto timeout = m_timeouts.writeConstant +
                         m_timeouts.writePerByte * static_cast<int64_t>(left.size());
    std::size_t written = 0;
    platform::Error error;
    if (WaitFor(m_port, platform::Socket::Ready::kWritable, timeout)) {
      error = m_port.Write(left.data(), left.size(), written);
    }
    if (error || written == 0) {
      if (++failures >= kWriteAttempts) return false;
      continue;
    }
    failures = 0;
    left.remove_prefix(written);
  }
  return true;
}

bool TTavrixSMSThread::ReadOnce(std::string& received) {
  received.clear();
  const Clock::time_point deadline =
      Clock::now() + m_timeouts.readConstant +
      m_timeouts.readPerByte * static_cast<int64_t>(kReadSize);
  char buffer[kReadSize];
  while (received.size() < kReadSize) {
    std::chrono::milliseconds wait = Left(deadline);
    if (!received.empty()) wait = std::min(wait, m_timeouts.readInterval);
    if (wait.count() <= 0) break;
    if (!WaitFor(m_port, platform::Socket::Ready::kReadable, wait)) break;
    std::size_t count = 0;
    if (m_port.Read(buffer, kReadSize - received.size(), count)) return false;
    received.append(buffer, count);
  }
  return true;
}

bool TTavrixSMSThread::ReadReply(const char* pattern, TString& reply) {
  const Clock::time_point start = Clock::now();
  std::string collected;
  reply = "";
  for (;;) {
    std::string received;
    if (!m_port.IsOpen() || !ReadOnce(received)) {
      Log(TString::Formatted("Cannot read from serial port %s when sending SMS",
                             m_portName.CStr()));
      reply = TString(collected);
      return false;
    }
    if (received.empty()) {
      reply = TString(collected);
      return collected.find(pattern) != std::string::npos;
    }
    collected += received;
    if (Clock::now() - start >= m_timeouts.replyLimit) {
      reply = TString(collected);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

int TTavrixSMSThread::Run() {
  if (!OpenPort()) return -1;
  TString reply;
  // The outcome of the reads before the message does not matter: only the final reply does.
  if (!m_pin.IsEmpty()) {
    WriteCommand("AT+CPIN?\r\n");
    ReadReply("OK", reply);
    if (reply.View().find("SIM PIN") != std::string_view::npos ||
        reply.View().find("11") != std::string_view::npos) {
      WriteCommand(TString::Formatted("AT+CPIN=\"%s\"\r\n", m_pin.CStr()));
    }
    ReadReply("OK", reply);
    // The phone needs the time to log in to the network. On the manager's clock, so that a
    // test need not wait it out.
    m_context.GetClock().Sleep(m_timeouts.pinWait);
  }
  WriteCommand("ATZ\r\n");
  WriteCommand("ATE0\r\n");
  ReadReply("OK", reply);
  WriteCommand("AT+CMGF=1\r\n");
  ReadReply("OK", reply);
  WriteCommand(TString::Formatted("AT+CMGS=\"%s\"\r\n", m_phoneNumber.CStr()));
  ReadReply(">", reply);
  WriteCommand(m_text);
  WriteCommand("\x1A");

  const bool cmsError = ReadReply("CMS ERROR", reply);
  m_port.Close();
  if (cmsError) {
    std::string text = reply.Str();
    const auto first = text.find_first_not_of("\r\n ");
    const auto last = text.find_last_not_of("\r\n ");
    text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    Log(TString::Formatted("Failed to send message GSM Phone returned: %s", text.c_str()));
    return -1;
  }
  // A silent or garbled phone has not confirmed the message: it counts as not sent.
  const std::string_view final = reply.View();
  return final.find("+CMGS") != std::string_view::npos ||
                 final.find("OK") != std::string_view::npos
             ? 0
             : -1;
}

}  // namespace ov
