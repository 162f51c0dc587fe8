#include "clients/TTelnetSession.h"

#include <cerrno>
#include <thread>
#include <utility>
#include <vector>

#include "core/TProgramSettings.h"
#include "foundation/AsciiCase.h"
#include "foundation/LineBreaks.h"

namespace ov {

namespace {

using SteadyClock = std::chrono::steady_clock;

// The rest of a silence window that began at `since`.
std::chrono::milliseconds WindowLeft(SteadyClock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
      since + TTelnetSession::kSilenceWindow - SteadyClock::now());
}

}  // namespace

TTelnetSession::TTelnetSession() = default;

TTelnetSession::~TTelnetSession() { m_socket.Close(); }

void TTelnetSession::SetPrompts(const TProgramSettings& settings) {
  SetPrompts(settings.GetTelnetLoginPrompts(), settings.GetTelnetPasswordPrompts(),
             settings.GetTelnetCommandPrompts(), settings.GetTelnetExitCommands());
}

void TTelnetSession::SetPrompts(const TString& loginPrompts, const TString& passwordPrompts,
                                const TString& commandPrompts, const TString& exitCommands) {
  m_loginPrompts.DeleteData();
  m_passwordPrompts.DeleteData();
  m_commandPrompts.DeleteData();
  m_failureTexts.DeleteData();
  FillList(m_loginPrompts, loginPrompts, ",");
  FillList(m_passwordPrompts, passwordPrompts, ",");
  FillList(m_commandPrompts, commandPrompts, ",");
  TPtrArray<TString> exits;
  FillList(exits, exitCommands, ",;");
  m_exitCommands = exits.GetCount() == 0 ? TString("exit") : exitCommands;
}

void TTelnetSession::FillList(TPtrArray<TString>& list, const TString& text,
                              const char* delimiters) {
  TPtrArray<TString> tokens;
  text.MakeTokenList(&tokens, delimiters);
  for (TString& token : tokens) {
    token.Trim();
    if (!token.IsEmpty()) list.Add(token);
  }
}

int TTelnetSession::Execute(const TString& host, uint32_t port, const TString& command,
                            const TString& userName, const TString& password) {
  // A line break would end the value early and send the rest as a line of its own.
  if (HasLineBreakOrNul(userName.View()) || HasLineBreakOrNul(password.View())) {
    return kLoginFailed;
  }
  m_userName = userName;
  m_password = password;
  if (!m_socket.Create(0, TSocket::kTcp)) return kSocketFailed;
  if (port > 0xFFFF || !m_socket.Connect(host, static_cast<uint16_t>(port))) {
    return kConnectFailed;
  }
  m_socket.SetNonBlocking();
  const int login = Login();
  if (login != kOk) return login;
  const int result = RunCommand(command);
  TPtrArray<TString> exits;
  FillList(exits, m_exitCommands, ",;");
  for (const TString& exit : exits) SendText(exit.Str() + "\r\n");
  m_socket.Close();
  return result;
}

int TTelnetSession::Login() {
  int state = 0;
  // Only what arrived since the last send counts: a "$" in the banner must not pass for the
  // command prompt after the password.
  std::string collected;
  std::vector<char> buffer(kReceiveBytes);
  SteadyClock::time_point lastData = SteadyClock::now();
  for (;;) {
    const std::chrono::milliseconds left = WindowLeft(lastData);
    if (left.count() <= 0 || !m_socket.WaitReadableFor(left)) return kLoginFailed;
    const int count = m_socket.Receive(buffer.data(), kReceiveBytes);
    if (count < 0) {
      if (m_socket.TakeLastError() == EWOULDBLOCK) continue;
      return kReceiveFailed;
    }
    // The host closed: the end of the window would say the same.
    if (count == 0) return kLoginFailed;
    lastData = SteadyClock::now();
    TakeBytes(buffer.data(), count, collected);
    const TPtrArray<TString>& prompts =
        state == 0 ? m_loginPrompts : state == 1 ? m_passwordPrompts : m_commandPrompts;
    if (ContainsAny(collected, prompts)) {
      collected.clear();
      if (state == 0) {
        SendText(m_userName.Str() + "\r\n");
      } else if (state == 1) {
        SendText(m_password.Str() + "\r\n");
      } else {
        for (int i = 0; i < 4; ++i) {
          DiscardRead();
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return kOk;
      }
      ++state;
    } else if (ContainsAny(collected, m_failureTexts)) {
      return kLoginFailed;
    }
  }
}

int TTelnetSession::RunCommand(const TString& command) {
  // Clears what the log-on left (the rest of the banner, the first prompt).
  for (int i = 0; i < 4; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    DiscardRead();
  }
  SendText(command.Str() + "\r\n");

  std::string output;
  std::vector<char> buffer(kReceiveBytes);
  bool promptSeen = false;
  SteadyClock::time_point lastData = SteadyClock::now();
  while (!promptSeen) {
    const std::chrono::milliseconds left = WindowLeft(lastData);
    if (left.count() <= 0 || !m_socket.WaitReadableFor(left)) break;
    const int count = m_socket.Receive(buffer.data(), kReceiveBytes);
    if (count < 0) {
      if (m_socket.TakeLastError() == EWOULDBLOCK) continue;
      // A broken connection stays broken: waiting on would only spin.
      break;
    }
    if (count == 0) break;
    lastData = SteadyClock::now();
    std::string answers;
    for (int i = 0; i < count; ++i) {
      const int data = m_parser.Take(static_cast<uint8_t>(buffer[i]), answers);
      // The reading stops at the prompt: what follows it is not collected.
      if (data == TTelnetParser::kNoData || promptSeen) continue;
      output += static_cast<char>(data);
      promptSeen = EndsWithAny(output, m_commandPrompts);
    }
    SendText(answers);
  }
  if (promptSeen) {
    for (int i = 0; i < 4; ++i) {
      DiscardRead();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  if (output.empty()) return kReceiveFailed;

  // The lines after the echo of the command, each ended by CR LF.
  m_output = TString();
  std::string rebuilt;
  bool echoSeen = false;
  size_t start = 0;
  while (start < output.size()) {
    size_t end = output.find_first_of("\r\n", start);
    if (end == std::string::npos) end = output.size();
    const std::string_view line(output.data() + start, end - start);
    if (!line.empty()) {
      if (echoSeen) {
        rebuilt.append(line).append("\r\n");
      } else if (line == command.View()) {
        echoSeen = true;
      }
    }
    start = end + 1;
  }
  m_output = TString(std::move(rebuilt));
  return kOk;
}

void TTelnetSession::DiscardRead() {
  std::vector<char> buffer(kReceiveBytes);
  const int count = m_socket.Receive(buffer.data(), kReceiveBytes);
  m_socket.TakeLastError();
  std::string dropped;
  if (count > 0) TakeBytes(buffer.data(), count, dropped);
}

void TTelnetSession::TakeBytes(const char* bytes, int count, std::string& text) {
  std::string answers;
  for (int i = 0; i < count; ++i) {
    const int data = m_parser.Take(static_cast<uint8_t>(bytes[i]), answers);
    if (data != TTelnetParser::kNoData) text += static_cast<char>(data);
  }
  SendText(answers);
}

void TTelnetSession::SendText(std::string_view text) {
  if (!text.empty()) m_socket.Send(text.data(), static_cast<int>(text.size()));
}

bool TTelnetSession::ContainsAny(std::string_view text, const TPtrArray<TString>& list) {
  for (const TString& entry : list) {
    if (ContainsIgnoreCase(text, entry.View())) return true;
  }
  return false;
}

bool TTelnetSession::EndsWithAny(std::string_view text, const TPtrArray<TString>& list) {
  for (const TString& entry : list) {
    const std::string_view prompt = entry.View();
    if (text.size() >= prompt.size() &&
        EqualsIgnoreCase(text.substr(text.size() - prompt.size()), prompt)) {
      return true;
    }
  }
  return false;
}

}  // namespace ov
